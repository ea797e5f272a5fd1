#pragma once
// Memory for the large blocks of datasets (cell slabs, row tables, views).
// Blocks of 64 KiB and more come in power-of-two sizes and go back to a
// process-wide pool when a dataset lets them go (up to 64 MiB is kept), so
// that opening a large result again needs no fresh pages from the system:
// in our measurements faulting in fresh memory cost as much as reading the
// rows. Blocks of 2 MiB and more are aligned for huge pages.

#include <cstddef>
#include <new>

namespace db::dataset_memory {

constexpr std::size_t pooledMinimum = 64 * 1024;

// The size a request is served with (a power of two from pooledMinimum).
std::size_t blockSize(std::size_t bytes);
void* acquire(std::size_t bytes);              // throws std::bad_alloc
void release(void* block, std::size_t bytes);  // bytes as given to acquire()

// For std::vector: large arrays come from the pool.
template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() noexcept = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < pooledMinimum)
            return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(acquire(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < pooledMinimum)
            ::operator delete(p);
        else
            release(p, bytes);
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const noexcept { return true; }
};

} // namespace db::dataset_memory
