#pragma once

// Each test class of this executable runs through one of these; each returns its failure count.
int runSpinEditTests(int argc, char** argv);
int runTrackBarTests(int argc, char** argv);
int runErrorHandlerTests(int argc, char** argv);
