#include "app/gui/lock_list_model.h"

#include <QIcon>

#include "app/gui/icons.h"
#include "app/gui/palette.h"

namespace {

// Drawn once for each colour scheme, in that scheme's colours.
const QIcon& SchemePdfIcon()
{
    if (Colours().Dark) {
        static const QIcon dark = PdfFileIcon();
        return dark;
    }
    static const QIcon light = PdfFileIcon();
    return light;
}

} // namespace

const int LOCK_COLUMN_WIDTHS[LOCK_COLUMN_COUNT] = {150, 100, 100, 60, 150, 80};

TLockListModel::TLockListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

int TLockListModel::Add(TLockEntry entry)
{
    beginInsertRows(QModelIndex(), FList.Count(), FList.Count());
    int index = FList.Add(std::move(entry));
    FStatusNotes.emplace_back();
    endInsertRows();
    return index;
}

int TLockListModel::Remove(int index)
{
    beginRemoveRows(QModelIndex(), index, index);
    FList.Select(index);
    FList.Remove(index);
    FStatusNotes.erase(FStatusNotes.begin() + index);
    endRemoveRows();
    return FList.SelectedIndex();
}

void TLockListModel::Clear()
{
    beginResetModel();
    FList.Clear();
    FStatusNotes.clear();
    endResetModel();
}

void TLockListModel::SetPasswords(int index, const std::u16string& userPassword,
                                  const std::u16string& ownerPassword)
{
    TLockEntry& entry = FList.Entry(index);
    entry.UserPassword = userPassword;
    entry.OwnerPassword = ownerPassword;
    RowChanged(index);
}

void TLockListModel::SetStatus(int index, const std::u16string& status, const std::u16string& note)
{
    FList.Entry(index).Status = status;
    FStatusNotes.at(static_cast<size_t>(index)) = note;
    RowChanged(index);
}

const std::u16string& TLockListModel::StatusNote(int index) const
{
    return FStatusNotes.at(static_cast<size_t>(index));
}

void TLockListModel::RowChanged(int index)
{
    emit dataChanged(this->index(index, 0), this->index(index, LOCK_COLUMN_COUNT - 1));
}

int TLockListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FList.Count();
}

int TLockListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LOCK_COLUMN_COUNT;
}

QVariant TLockListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FList.Count())
        return {};
    const TLockEntry& entry = FList.Entry(index.row());
    auto column = static_cast<TLockColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdU16String(ColumnText(entry, column));
    case Qt::ToolTipRole:
        if (column == TLockColumn::Status &&
            !FStatusNotes[static_cast<size_t>(index.row())].empty())
            return QString::fromStdU16String(FStatusNotes[static_cast<size_t>(index.row())]);
        return column == TLockColumn::Path ? QString::fromStdU16String(entry.Path) : QVariant();
    case Qt::DecorationRole:
        if (column != TLockColumn::PdfName)
            return {};
        return SchemePdfIcon();
    case Qt::ForegroundRole:
        if (column != TLockColumn::Status)
            return {};
        if (entry.Status == STATUS_LOCKED)
            return Colours().Success;
        if (entry.Status == STATUS_FAILED)
            return Colours().Failure;
        return {};
    default:
        return {};
    }
}

QVariant TLockListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= LOCK_COLUMN_COUNT)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(LOCK_COLUMN_CAPTIONS[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TLockListModel::flags(const QModelIndex& index) const
{
    // Selectable but never editable: the caption cannot be edited in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
