/*
 * Holds dictionary entries as plain rows and serves them to a table view, with a proxy on top that
 * filters and sorts by reading those rows directly. RowsOf turns listed entries into rows and
 * Reset swaps them in as a whole. An edited frequency is not written into a row here: it is handed
 * to onFrequencyEdited, and the table shows another value only after a later Reset.
 */
#include "app/gui/entry_model.h"

#include <QTimer>

#include "app/gui/shown_text.h"
#include "dictionary/dictionary.h"

namespace lexicard::gui {

std::vector<EntryModel::Row> EntryModel::RowsOf(const std::vector<ListedEntry>& entries,
                                                bool phrases) {
    std::vector<EntryModel::Row> rows;
    rows.reserve(entries.size());
    for (const ListedEntry& e : entries) {
        int bucket = static_cast<int>(kPhraseBucket);
        if (!phrases) {
            // The cast matters because char may be signed: byte 0xE9 would otherwise be negative.
            // A byte without a bucket gives -1, which data() shows as an empty cell.
            auto index = BucketIndexOf(static_cast<std::uint8_t>(e.text[0]));
            bucket = index ? static_cast<int>(*index) : -1;
        }
        rows.push_back(EntryModel::Row{Shown(e.text), e.text, e.frequency, bucket});
    }
    return rows;
}

void EntryModel::Reset(std::vector<Row> rows, bool editable) {
    // Rows and the editable flag change inside the begin/end pair, so a view cannot pair old
    // indexes with new rows.
    beginResetModel();
    rows_ = std::move(rows);
    editable_ = editable;
    endResetModel();
}

int EntryModel::rowCount(const QModelIndex& parent) const {
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EntryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& r = row(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole) {
        switch (index.column()) {
            case kEntry:
                return r.text;
            case kFrequency:
                return static_cast<int>(r.frequency);
            case kBucket:
                // Sorted by number, shown with its key character.
                if (role == Qt::UserRole) return r.bucket;
                return r.bucket < 0 ? QString()
                                    : QStringLiteral("%1 (%2)").arg(r.bucket).arg(Shown(std::string(
                                          1, static_cast<char>(BucketKeyChar(
                                                 static_cast<std::size_t>(r.bucket))))));
            default:
                break;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() != kEntry)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kEntry:
            return QStringLiteral("Entry");
        case kFrequency:
            return QStringLiteral("Frequency");
        case kBucket:
            return QStringLiteral("Bucket");
        default:
            return {};
    }
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.column() == kFrequency) f |= Qt::ItemIsEditable;
    return f;
}

bool EntryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != kFrequency || !onFrequencyEdited) return false;
    // The edit resets this model: made once the view is done with its editor.
    QTimer::singleShot(
        0, this, [this, r = row(index.row()), f = value.toInt()] { onFrequencyEdited(r, f); });
    return true;
}

void PrefixFilter::SetPrefix(const QString& prefix) {
    prefix_ = prefix;
    invalidateFilter();
}

bool PrefixFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
    if (prefix_.isEmpty()) return true;
    // The cast is unchecked: the source model must be an EntryModel.
    const auto* entries = static_cast<const EntryModel*>(sourceModel());
    Q_UNUSED(parent);
    return entries->row(row).text.startsWith(prefix_, Qt::CaseInsensitive);
}

bool PrefixFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* entries = static_cast<const EntryModel*>(sourceModel());
    const EntryModel::Row& a = entries->row(left.row());
    const EntryModel::Row& b = entries->row(right.row());
    switch (left.column()) {
        case EntryModel::kFrequency:
            if (a.frequency != b.frequency) return a.frequency < b.frequency;
            break;
        case EntryModel::kBucket:
            if (a.bucket != b.bucket) return a.bucket < b.bucket;
            break;
        default:
            break;
    }
    // Ties, and the entry column as a whole, fall back to source order: rows 4 and 9, both with
    // frequency 120, compare as 4 before 9.
    return left.row() < right.row();
}

}  // namespace lexicard::gui
