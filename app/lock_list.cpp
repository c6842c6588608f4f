#include "app/lock_list.h"

const char16_t* const LOCK_COLUMN_CAPTIONS[LOCK_COLUMN_COUNT] = {
    u"Pdf Name", u"User Password", u"Owner Password", u"Pages", u"Path", u"Status",
};

const char16_t* const STATUS_READY = u"Ready";
const char16_t* const STATUS_LOCKING = u"Locking...";
const char16_t* const STATUS_LOCKED = u"Locked!";
const char16_t* const STATUS_FAILED = u"Failed!";

const std::u16string& ColumnText(const TLockEntry& entry, TLockColumn column)
{
    switch (column) {
    case TLockColumn::PdfName:
        return entry.PdfName;
    case TLockColumn::UserPassword:
        return entry.UserPassword;
    case TLockColumn::OwnerPassword:
        return entry.OwnerPassword;
    case TLockColumn::Pages:
        return entry.Pages;
    case TLockColumn::Path:
        return entry.Path;
    case TLockColumn::Status:
        break;
    }
    return entry.Status;
}

int TLockList::Add(TLockEntry entry)
{
    FEntries.push_back(std::move(entry));
    return Count() - 1;
}

void TLockList::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    FEntries.erase(FEntries.begin() + index);
    FSelected = index < Count() ? index : Count() - 1;
}

void TLockList::Clear()
{
    FEntries.clear();
    FSelected = -1;
}

void TLockList::Select(int index)
{
    FSelected = index >= 0 && index < Count() ? index : -1;
}
