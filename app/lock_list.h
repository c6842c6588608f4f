#pragma once

#include <string>
#include <vector>

// One file in the lock list: the six texts shown in its row.
struct TLockEntry
{
    std::u16string PdfName;
    std::u16string UserPassword;
    std::u16string OwnerPassword;
    std::u16string Pages;
    std::u16string Path;
    std::u16string Status;
    // The add-time check found a digital signature: locking will invalidate it.
    bool Signed = false;
    // Where this entry's output goes; empty: the run's output folder.
    std::u16string OutputFolder = {};
};

// Column order of a lock list row, as shown in the list view.
enum class TLockColumn
{
    PdfName,
    UserPassword,
    OwnerPassword,
    Pages,
    Path,
    Status
};
constexpr int LOCK_COLUMN_COUNT = 6;
extern const char16_t* const LOCK_COLUMN_CAPTIONS[LOCK_COLUMN_COUNT];

extern const char16_t* const STATUS_READY;
extern const char16_t* const STATUS_LOCKING;
extern const char16_t* const STATUS_LOCKED;
extern const char16_t* const STATUS_FAILED;

const std::u16string& ColumnText(const TLockEntry& entry, TLockColumn column);

// The ordered list of files to lock with a single selection (-1: none).
class TLockList
{
public:
    int Count() const { return static_cast<int>(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }
    const TLockEntry& Entry(int index) const { return FEntries.at(index); }
    TLockEntry& Entry(int index) { return FEntries.at(index); }
    const std::vector<TLockEntry>& Entries() const { return FEntries; }

    // Appends the entry and returns its index.
    int Add(TLockEntry entry);
    // Removes the entry; the selection follows the remaining entries: the
    // entry now at the same index, else the last one, else none.
    void Remove(int index);
    void Clear();

    int SelectedIndex() const { return FSelected; }
    // Selects the entry at index, or nothing for an index outside the list.
    void Select(int index);

private:
    std::vector<TLockEntry> FEntries;
    int FSelected = -1;
};
