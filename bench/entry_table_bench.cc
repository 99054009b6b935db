// How the dictionary window's tables hold up: 400,000 entries through the
// entry model, its prefix filter and a table view (sorting both ways,
// filtering, clearing), and, given a dictionary file, opening its window and
// one edit with undo. Run under the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bin/entry_table_bench [DICTIONARY]
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <random>

#include "app/gui/dictionary_window.h"

using namespace lexicard;
using namespace lexicard::gui;

namespace {

// Handles the pending events before reading the clock, so that repaints and other work the step
// has only queued count towards its time.
template <typename Step>
void Time(const char* what, Step&& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    std::printf("%-44s %8.1f ms\n", what, static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int kRows = 400'000;
    // A fixed seed, so each run measures the same rows.
    std::mt19937 random(7);
    std::vector<EntryModel::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        std::string text;
        // Three to ten letters, never none, so text[0] below is valid and its distance from 'a'
        // lies between 0 and 25.
        for (std::size_t n = 3 + random() % 8; n > 0; --n)
            text += static_cast<char>('a' + random() % 26);
        rows.push_back(EntryModel::Row{QString::fromStdString(text), text,
                                       static_cast<std::uint16_t>(1 + random() % 32767),
                                       text[0] - 'a'});
    }
    // Done before any timing. The frequencies are random with respect to this order, so sorting by
    // them has to rearrange nearly the whole table.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.stored < b.stored; });
    EntryModel model;
    PrefixFilter filter;
    filter.setSourceModel(&model);
    // The filter compares what the model returns for this role instead of the displayed text.
    filter.setSortRole(Qt::UserRole);
    QTableView view;
    view.setModel(&filter);
    view.setSortingEnabled(true);
    view.resize(800, 600);
    view.show();
    std::printf("%d entries\n", kRows);
    // The view is already shown with an empty model, so this step pays for taking in all the rows.
    Time("fill the model and show", [&] { model.Reset(rows, true); });
    Time("sort by frequency",
         [&] { view.sortByColumn(EntryModel::kFrequency, Qt::DescendingOrder); });
    Time("sort by entry", [&] { view.sortByColumn(EntryModel::kEntry, Qt::AscendingOrder); });
    // These steps build on one another: "thx" narrows a table already filtered to "th", and the
    // filter must be cleared before scrolling for the view to hold all rows again.
    Time("filter to the prefix \"th\"", [&] { filter.SetPrefix(QStringLiteral("th")); });
    Time("filter to the prefix \"thx\"", [&] { filter.SetPrefix(QStringLiteral("thx")); });
    Time("clear the filter", [&] { filter.SetPrefix(QString()); });
    Time("scroll to the end", [&] { view.scrollToBottom(); });

    if (argc > 1) {
        DictionaryWindow* window = nullptr;
        Time("open the dictionary's window",
             [&] { window = DictionaryWindow::Open(QString::fromLocal8Bit(argv[1])); });
        // Open reports failure with a null pointer, and everything below uses the window.
        if (window == nullptr) return 1;
        std::printf("  %d words, %d phrases\n", window->model(false).rowCount(),
                    window->model(true).rowCount());
        // The edits are a sequence: Undo takes back the word just added, so the offers after it
        // are worked out without that word. The flag picks the table, false for words and true for
        // phrases.
        Time("add a word", [&] { window->AddEntry(false, QStringLiteral("zzyzx"), 5); });
        Time("undo it", [&] { window->Undo(); });
        Time("offers for a prefix", [&] { window->SetPrefix(QStringLiteral("th")); });
    }
    return 0;
}
