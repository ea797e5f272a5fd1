/*
 * Holds a dataset's records as arrays of cells, and the long texts and blobs those cells point to,
 * in slabs that grow by doubling. Space is handed out by moving a pointer through the current
 * slab, and the slabs go back together in the destructor. The assign functions store a value in
 * the cell itself when it fits and otherwise take fresh slab space, so plain copies of a cell,
 * such as the kept originals, can go on pointing to the old text. Records are addressed by ids
 * that index the row and status arrays.
 */
#include "platform/db/DataSetStorage.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSetMemory.h"
#include "platform/db/ServerMessages.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace db {

namespace {
constexpr std::size_t largestSlab = 2 * 1024 * 1024;

// Shared by all storages, but each one compares it with its own slabs alone, not with their sum.
// It starts at 1 GiB.
std::atomic<std::size_t>& memoryLimit()
{
    static std::atomic<std::size_t> limit{std::size_t(1024) * 1024 * 1024};
    return limit;
}
} // namespace

std::size_t datasetMemoryLimit() { return memoryLimit().load(); }

// Returns the previous limit, so a caller can put it back. Storages already above a lowered limit
// keep their memory and fail at their next new block.
std::size_t setDatasetMemoryLimit(std::size_t bytes) { return memoryLimit().exchange(bytes); }

DataSetStorage::DataSetStorage(int columns) : columns_(columns) {}

DataSetStorage::~DataSetStorage()
{
    for (const Slab& slab : slabs_) {
        // The pool must be told the size that was acquired; the other blocks came from malloc.
        if (slab.pooled)
            dataset_memory::release(slab.memory, slab.size);
        else
            std::free(slab.memory);
    }
}

void* DataSetStorage::allocate(std::size_t bytes, std::size_t alignment)
{
    // An empty request still takes some space, so its pointer is not shared with the next one.
    if (bytes == 0)
        bytes = alignment;
    // With alignment 8 and free_ at an address 6 past a multiple of 8, pad is 2; the outer modulo
    // turns 8 into 0 when free_ is already aligned.
    std::size_t pad = (alignment - reinterpret_cast<std::uintptr_t>(free_) % alignment) % alignment;
    if (pad + bytes > freeBytes_) {
        const std::size_t limit = datasetMemoryLimit();
        // Tested only when a new block is needed, and with the larger of the request and the next
        // slab. With a limit of 64 MiB, 63 MiB in use and a next slab of 2 MiB, even a request of
        // 100 bytes throws.
        if (bytes > limit || slabBytes_ + std::max(bytes, nextSlab_) > limit)
            throw Error(ErrorCode::General,
                        serverMessage(ServerError::ResultTooLarge, {QString::number(limit / (1024 * 1024))}),
                        ServerError::ResultTooLarge);
        // With a next slab of 2 MiB, 600 KiB gets its own block and 300 KiB does not. What passes
        // here fits in half of the new slab.
        if (bytes > largestSlab / 4 || bytes > nextSlab_ / 2) {
            // Text or a blob too large for the next slab gets a block of its
            // own; the current slab stays in use.
            void* own = std::malloc(bytes);
            if (!own)
                throw std::bad_alloc();
            slabs_.push_back({own, bytes, false});
            slabBytes_ += bytes;
            return own;
        }
        const std::size_t size = nextSlab_;
        // What was left of the previous slab is given up: free_ moves to the new one.
        nextSlab_ = std::min(nextSlab_ * 2, largestSlab);
        const bool pooled = size >= dataset_memory::pooledMinimum;
        void* slab = pooled ? dataset_memory::acquire(size) : std::malloc(size);
        if (!slab)
            throw std::bad_alloc();
        slabs_.push_back({slab, size, pooled});
        slabBytes_ += size;
        free_ = static_cast<char*>(slab);
        freeBytes_ = size;
        // The padding was worked out for the old slab; a new one starts aligned.
        pad = 0;
    }
    char* p = free_ + pad;
    free_ = p + bytes;
    freeBytes_ -= pad + bytes;
    return p;
}

// Without clear the cells are raw memory, and the caller must set each one before it is read.
DataSetCell* DataSetStorage::newCells(bool clear)
{
    auto* cells = static_cast<DataSetCell*>(allocate(stride() * sizeof(DataSetCell), alignof(DataSetCell)));
    if (clear)
        std::uninitialized_default_construct_n(cells, stride());   // null cells
    return cells;
}

// The id is the record's index in rows_ and status_, which therefore have to grow together. The
// record is not entered in order_ here.
std::uint32_t DataSetStorage::addRecord(bool clear)
{
    const std::uint32_t id = size_;
    rows_.push_back(newCells(clear));
    ++size_;
    status_.push_back(Unchanged);
    return id;
}

const DataSetCell* DataSetStorage::original(std::uint32_t id) const
{
    const auto it = originals_.find(id);
    return it == originals_.end() ? nullptr : it->second.get();
}

void DataSetStorage::keepOriginal(std::uint32_t id)
{
    // The first call wins: later edits of the same record must not replace the values it had
    // before the first one.
    auto& slot = originals_[id];
    if (slot)
        return;
    slot.reset(new DataSetCell[stride()]);
    std::copy_n(record(id), columns_, slot.get());
}

void DataSetStorage::restoreOriginal(std::uint32_t id)
{
    const auto it = originals_.find(id);
    if (it == originals_.end())
        return;
    // Copies the cells only; long text is found again where it was, because edits write to new
    // space.
    std::copy_n(it->second.get(), columns_, record(id));
    originals_.erase(it);
}

void DataSetStorage::releaseUnused(char16_t* start, std::size_t reserved, std::size_t used)
{
    // Works only while the text is the last thing taken from the current slab; otherwise the
    // surplus stays reserved. With 100 units reserved and 60 used, 80 bytes go back.
    if (reinterpret_cast<char*>(start + reserved) == free_) {
        free_ -= (reserved - used) * 2;
        freeBytes_ += (reserved - used) * 2;
    }
}

void DataSetStorage::assignText(DataSetCell& cell, QStringView text)
{
    const qsizetype n = text.size();
    if (n <= DataSetCell::inlineCapacity) {
        cell.setShortText(text.utf16(), static_cast<int>(n));
        return;
    }
    char16_t* p = allocateText(static_cast<std::size_t>(n));
    std::memcpy(p, text.utf16(), static_cast<std::size_t>(n) * 2);
    cell.setExternal(DataSetCell::LongText, p, static_cast<std::uint32_t>(n));
}

void DataSetStorage::assignUtf8(DataSetCell& cell, const char* data, int bytes)
{
    // ASCII, the common case, widens directly.
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    bool ascii = true;
    for (int i = 0; i < bytes; ++i) {
        if (u[i] >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        char16_t* out;
        if (bytes <= DataSetCell::inlineCapacity) {
            cell.tag = DataSetCell::ShortText;
            cell.length = static_cast<std::uint8_t>(bytes);
            out = cell.chars;
        } else {
            out = allocateText(static_cast<std::size_t>(bytes));
            cell.setExternal(DataSetCell::LongText, out, static_cast<std::uint32_t>(bytes));
        }
        for (int i = 0; i < bytes; ++i)
            out[i] = u[i];
        return;
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    if (bytes <= 3 * DataSetCell::inlineCapacity) {
        // A UTF-16 unit comes from at most three UTF-8 bytes, so text that may fit in the cell is
        // decoded on the stack first and takes slab space only if it turns out longer, then for
        // exactly n units.
        char16_t buffer[3 * DataSetCell::inlineCapacity];
        QChar* end = utf8_.appendToBuffer(reinterpret_cast<QChar*>(buffer), QByteArrayView(data, bytes));
        const int n = static_cast<int>(reinterpret_cast<char16_t*>(end) - buffer);
        if (n <= DataSetCell::inlineCapacity) {
            cell.setShortText(buffer, n);
            return;
        }
        assignText(cell, QStringView(buffer, n));
        return;
    }
    char16_t* p = allocateText(static_cast<std::size_t>(bytes));
    QChar* end = utf8_.appendToBuffer(reinterpret_cast<QChar*>(p), QByteArrayView(data, bytes));
    const std::size_t n = static_cast<std::size_t>(reinterpret_cast<char16_t*>(end) - p);
    // Has to come before anything else is allocated, while the text still ends at free_.
    releaseUnused(p, static_cast<std::size_t>(bytes), n);
    if (n <= DataSetCell::inlineCapacity)
        cell.setShortText(p, static_cast<int>(n));
    else
        cell.setExternal(DataSetCell::LongText, p, static_cast<std::uint32_t>(n));
}

void DataSetStorage::assignBlob(DataSetCell& cell, const void* data, int bytes)
{
    // Rounded up to whole 16-bit units: 5 bytes take 3 units, while the cell's length stays 5.
    const std::size_t units = (static_cast<std::size_t>(bytes) + 1) / 2;
    char16_t* p = allocateText(units);
    if (bytes > 0)
        std::memcpy(p, data, static_cast<std::size_t>(bytes));
    cell.setExternal(DataSetCell::Blob, p, static_cast<std::uint32_t>(bytes));
}

void DataSetStorage::assign(DataSetCell& cell, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: cell.setNull(); break;
    case Value::Type::Integer: cell.setInteger(value.toInt()); break;
    case Value::Type::Real: cell.setReal(value.toDouble()); break;
    case Value::Type::Text: {
        const QString s = value.toString();
        assignText(cell, s);
        break;
    }
    case Value::Type::Blob: {
        const QByteArray b = value.toBlob();
        assignBlob(cell, b.constData(), static_cast<int>(b.size()));
        break;
    }
    }
}

// Long text and blobs are copied into this storage's slabs, so the cell does not depend on the
// memory behind the source; other cells carry their value themselves.
void DataSetStorage::assignCell(DataSetCell& cell, const DataSetCell& from)
{
    if (from.tag == DataSetCell::LongText)
        assignText(cell, from.text());
    else if (from.tag == DataSetCell::Blob)
        assignBlob(cell, from.blob().data(), static_cast<int>(from.blob().size()));
    else
        cell = from;
}

// Every record moves to a new, wider array, so cell pointers taken earlier no longer lead to the
// record. The old arrays stay in their slabs.
void DataSetStorage::addColumn()
{
    const int oldColumns = columns_;
    ++columns_;
    for (DataSetCell*& row : rows_) {
        DataSetCell* wider = newCells();
        std::copy_n(row, oldColumns, wider);
        row = wider;
    }
    // The originals are widened too, since restoreOriginal() copies the new number of columns from
    // them.
    for (auto& [id, cells] : originals_) {
        std::unique_ptr<DataSetCell[]> wider(new DataSetCell[stride()]);
        std::copy_n(cells.get(), oldColumns, wider.get());
        cells = std::move(wider);
    }
}

// Counts slabs whole, with their unused ends, and vectors by capacity, so it shows what is held
// rather than what is filled.
std::size_t DataSetStorage::memoryUsage() const
{
    return slabBytes_ + rows_.capacity() * sizeof(DataSetCell*) + status_.capacity()
        + order_.capacity() * sizeof(std::uint32_t)
        + originals_.size() * (stride() * sizeof(DataSetCell) + 32);
}

} // namespace db
