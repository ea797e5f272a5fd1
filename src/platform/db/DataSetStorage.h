#pragma once
// The rows of a dataset: fixed-width records of 16-byte cells and the bytes of
// long text and blobs, all taken from slabs that grow from 4 KiB to 2 MiB
// (nothing is copied as rows are added; large slabs ask for huge pages, which
// keeps the cost of faulting in fresh memory low); a table of row pointers;
// the records' change state, the saved original values of changed records, and
// the natural order of the records (query order plus inserted ones).

#include "platform/db/DataSetCell.h"
#include "platform/db/DataSetMemory.h"

#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

// The most one dataset holds in memory (its records, their text and blobs):
// a result that would take more is refused with the server's error 701
// before the memory is taken, so that a query a user wrote (a custom report
// crossing tables, a text built huge) cannot exhaust the desk. 1 GiB unless
// set otherwise (tests set it lower); returns the limit it replaces.
std::size_t datasetMemoryLimit();
std::size_t setDatasetMemoryLimit(std::size_t bytes);

// Record numbers in an order (the natural order, a view).
using RecordList = std::vector<std::uint32_t, dataset_memory::PooledAllocator<std::uint32_t>>;

class DataSetStorage {
public:
    // RowStatus values, plus the states of a record that is not a row (yet / any more).
    enum Status : std::uint8_t { Unchanged, Modified, Inserted, Deleted, Pending, Discarded };

    explicit DataSetStorage(int columns);
    DataSetStorage(const DataSetStorage&) = delete;
    DataSetStorage& operator=(const DataSetStorage&) = delete;

    int columns() const { return columns_; }
    std::uint32_t size() const { return size_; }

    // A new record with null cells; it is not in the order yet. A reader that
    // writes every cell itself may skip the clearing.
    std::uint32_t addRecord(bool clear = true);
    DataSetCell* record(std::uint32_t id) { return rows_[id]; }
    const DataSetCell* record(std::uint32_t id) const { return rows_[id]; }

    Status status(std::uint32_t id) const { return static_cast<Status>(status_[id]); }
    void setStatus(std::uint32_t id, Status s) { status_[id] = s; }
    RecordList& order() { return order_; }
    const RecordList& order() const { return order_; }

    // The values a changed record had when read (or last written back).
    const DataSetCell* original(std::uint32_t id) const;
    void keepOriginal(std::uint32_t id);   // saves the current cells unless saved already
    void restoreOriginal(std::uint32_t id);
    void dropOriginal(std::uint32_t id) { originals_.erase(id); }
    void clearOriginals() { originals_.clear(); }
    bool hasOriginal(std::uint32_t id) const { return originals_.count(id) != 0; }

    // Writing a value into a cell copies text and blobs into the arena.
    void assign(DataSetCell& cell, const Value& value);
    void assignText(DataSetCell& cell, QStringView text);
    void assignUtf8(DataSetCell& cell, const char* data, int bytes);
    void assignBlob(DataSetCell& cell, const void* data, int bytes);
    // A cell of another storage, its text copied into this one.
    void assignCell(DataSetCell& cell, const DataSetCell& from);

    // One more (null) column at the end of every record (records move).
    void addColumn();

    std::size_t memoryUsage() const;

    ~DataSetStorage();

private:
    std::size_t stride() const { return static_cast<std::size_t>(columns_ > 0 ? columns_ : 1); }

    void* allocate(std::size_t bytes, std::size_t alignment);
    char16_t* allocateText(std::size_t units) { return static_cast<char16_t*>(allocate(units * 2, 2)); }
    void releaseUnused(char16_t* start, std::size_t reserved, std::size_t used);
    DataSetCell* newCells(bool clear = true);

    int columns_;
    std::uint32_t size_ = 0;
    std::vector<DataSetCell*, dataset_memory::PooledAllocator<DataSetCell*>> rows_;
    std::vector<std::uint8_t, dataset_memory::PooledAllocator<std::uint8_t>> status_;
    RecordList order_;
    std::unordered_map<std::uint32_t, std::unique_ptr<DataSetCell[]>> originals_;

    // Slabs handed out front to back; freed with the storage.
    struct Slab {
        void* memory;
        std::size_t size;
        bool pooled;
    };
    std::vector<Slab> slabs_;
    char* free_ = nullptr;
    std::size_t freeBytes_ = 0;
    std::size_t nextSlab_ = 4096;
    std::size_t slabBytes_ = 0;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace db
