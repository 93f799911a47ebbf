#pragma once

#include "picture/FrameImage.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace picture {

// A few released pixel-memory blocks kept for reuse, so a stream of frames of one
// size does not fault in fresh pages for every frame. Blocks are matched by exact
// size; a request for another size drops the blocks of the old one.
class FrameImagePool {
public:
    static constexpr size_t kMaxBlocks = 4;
    static constexpr size_t kMaxBlockBytes = size_t{64} << 20;  // bigger blocks are freed at once

    // The process-wide pool. Images hold a reference, so it outlives the last image.
    static std::shared_ptr<FrameImagePool> Shared();

    struct Block {
        PixelMemory memory;
        bool zeroed = false;  // true when fresh from calloc (all 0)
    };
    // A block of `bytes` bytes: reused (contents undefined) or fresh and zeroed.
    // Empty memory when the allocation fails.
    Block Acquire(size_t bytes);
    void Release(PixelMemory memory, size_t bytes);

    size_t FreeBlocks() const;

private:
    struct Entry {
        PixelMemory memory;
        size_t bytes = 0;
    };
    // A leaf lock, never held while another is taken. Meet here: the streaming thread
    // (frame copy, release of the replaced image), the UI thread (release of an
    // image after painting or saving, the start picture) and the picture writer's
    // thread (release of an image it has encoded).
    mutable std::mutex m_mutex;
    std::deque<Entry> m_free;
};

}  // namespace picture
