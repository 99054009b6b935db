// The entries of a dictionary's word or phrase list as a table model, and
// the filter that shows those beginning with a prefix.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/inspect.h"

namespace lexicard::gui {

// The entries of one list: text, frequency and bucket, sortable by each.
class EntryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kEntry, kFrequency, kBucket, kColumns };
    struct Row {
        QString text;
        std::string stored;  // Windows-1252, as the dictionary spells it
        std::uint16_t frequency;
        int bucket;
    };
    // Asked to give an entry a new frequency (an edit of its cell).
    std::function<bool(const Row&, int frequency)> onFrequencyEdited;

    // The rows of a list of entries, as ListEntries gives them.
    static std::vector<Row> RowsOf(const std::vector<ListedEntry>& entries, bool phrases);
    void Reset(std::vector<Row> rows, bool editable);
    const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    std::vector<Row> rows_;
    bool editable_ = false;
};

// Rows whose entry begins with the prefix, first letter in either case.
class PrefixFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    void SetPrefix(const QString& prefix);

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
    // On the rows' own values: the entries are in list order already, and
    // comparing numbers is much faster than comparing variants.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    QString prefix_;
};

}  // namespace lexicard::gui
