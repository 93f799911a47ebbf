#pragma once

namespace media {

// The stored volume's range: 0 (silence) to 10000 (full).
constexpr int kMinVolume = 0;
constexpr int kMaxVolume = 10000;

// Hundredths of a decibel: -10000 is silence, 0 is full volume.
constexpr int kSilenceHundredthsDb = -10000;

// The stored volume, clamped to 0..10000.
int ClampVolume(int volume);

// The audio volume in hundredths of a decibel for a stored volume of 0..10000.
// Logarithmic: ln(v + 1) x 1085.73 taken to the nearest integer (halves to even),
// minus 10000. Linear: v - 10000.
int VolumeToHundredthsDb(int volume, bool logarithmic);

// The pipeline's linear amplitude for an audio volume in hundredths of a decibel:
// 10^(h / 2000), with -10000 and below giving 0.0 (silence) and 0 and above 1.0.
double HundredthsDbToAmplitude(int hundredthsDb);

}  // namespace media
