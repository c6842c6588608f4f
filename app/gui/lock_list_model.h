#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "app/lock_list.h"

// The lock list as the rows and columns of the main window's report list.
// Rows cannot be edited in place; every change goes through the methods below.
class TLockListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TLockListModel(QObject* parent = nullptr);

    const TLockList& List() const { return FList; }
    int Count() const { return FList.Count(); }
    const TLockEntry& Entry(int index) const { return FList.Entry(index); }

    int Add(TLockEntry entry);
    // Removes the entry and returns the index of the entry to select next
    // (the one now at the same index, else the last one), or -1 when none is left.
    int Remove(int index);
    void Clear();
    void SetPasswords(int index, const std::u16string& userPassword,
                      const std::u16string& ownerPassword);
    // Sets the status; note, when not empty, says why (the status cell's
    // tooltip) until the status changes again.
    void SetStatus(int index, const std::u16string& status, const std::u16string& note = {});
    // Why the entry has its status; empty when there is nothing to add.
    const std::u16string& StatusNote(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void RowChanged(int index);

    TLockList FList;
    // The note of each row's status, row for row with FList.
    std::vector<std::u16string> FStatusNotes;
};

// The widths of the six columns, in pixels at the default font.
extern const int LOCK_COLUMN_WIDTHS[LOCK_COLUMN_COUNT];
