/*
 * Serves large blocks by rounding each request up to a power of two and looking through a
 * mutex-guarded list of blocks given back earlier before asking the system. A released block joins
 * that list unless it would push the total over the limit; then it is freed at once. Acquiring and
 * releasing both round with blockSize(), so a block is listed under the size it was allocated
 * with.
 */
#include "platform/db/DataSetMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace db::dataset_memory {

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;
constexpr std::size_t poolLimit = 64 * 1024 * 1024;

class Pool {
public:
    void* take(std::size_t size)
    {
        std::lock_guard lock(mutex_);
        // An exact match is enough because rounding leaves few distinct sizes; the search from the
        // back reuses the block given back last.
        for (std::size_t i = blocks_.size(); i-- > 0;) {
            if (blocks_[i].size == size) {
                void* p = blocks_[i].p;
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
                held_ -= size;
                return p;
            }
        }
        return nullptr;
    }
    bool give(void* p, std::size_t size)
    {
        std::lock_guard lock(mutex_);
        if (held_ + size > poolLimit)
            return false;
        blocks_.push_back({p, size});
        held_ += size;
        return true;
    }
    ~Pool()
    {
        for (const Block& b : blocks_)
            std::free(b.p);
    }

private:
    struct Block {
        void* p;
        std::size_t size;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    std::size_t held_ = 0;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

} // namespace

std::size_t blockSize(std::size_t bytes)
{
    std::size_t size = pooledMinimum;
    // For 100000 bytes, 65536 is too small, so 131072 is returned.
    while (size < bytes)
        size *= 2;
    return size;
}

void* acquire(std::size_t bytes)
{
    const std::size_t size = blockSize(bytes);
    if (void* p = pool().take(size))
        return p;
    void* p = nullptr;
    if (size >= hugePage) {
        if (posix_memalign(&p, hugePage, size) != 0)
            throw std::bad_alloc();
        // Only a hint: the block is usable whether or not huge pages are granted.
        madvise(p, size, MADV_HUGEPAGE);
    } else {
        p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
    }
    return p;
}

void release(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (!pool().give(block, blockSize(bytes)))
        std::free(block);
}

} // namespace db::dataset_memory
