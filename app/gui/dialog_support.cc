/*
 * Holds the parts that dialogs share: replaceable file and folder choosers, the icon, the replace
 * question, and helpers for buttons, file names and tab order. Each chooser is a function object
 * kept in a static and returned by reference, so assigning to the result changes what later calls
 * use. TabOrder finds widgets by object name, which ties it to the names that Button and the
 * dialogs set.
 */
#include "app/gui/dialog_support.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

// Resources compiled into a static library must be registered by hand.
static void InitResources() {
    // Kept outside the namespace: Qt's macro declares a function that must be found at global
    // scope.
    Q_INIT_RESOURCE(lexicard);
}

namespace lexicard::gui {
namespace {

// "Text files (*.txt *.text)" of "Text files" and "*.txt;*.text", and any
// file beside it.
QString FilterOf(const QString& description, const QString& pattern) {
    // Qt takes ';;' as the break between filters, so each ';' in the pattern turns into a blank;
    // the copy is there because replace changes its string.
    return description + " (" + QString(pattern).replace(';', ' ') + ");;All files (*)";
}

}  // namespace

FileChooser& Chooser() {
    static FileChooser chooser = [](QWidget* parent, const QString& description,
                                    const QString& pattern) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            FilterOf(description, pattern));
    };
    return chooser;
}

FolderChooser& ChooseFolder() {
    static FolderChooser chooser = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent);
    };
    return chooser;
}

FileChooser& SaveChooser() {
    static FileChooser chooser = [](QWidget* parent, const QString& description,
                                    const QString& pattern) {
        return QFileDialog::getSaveFileName(parent, QString(), QString(),
                                            FilterOf(description, pattern), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    return chooser;
}

QIcon ApplicationIcon() {
    // The static runs the registration once, before the first icon is loaded from the resource
    // path.
    static const bool registered = (InitResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/lexicard.svg"));
}

// The file dialogs do not ask before replacing: whoever writes asks, once.
bool ConfirmReplace(QWidget* parent, const QString& path) {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    QStringLiteral("%1 already exists. Replace it?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, parent);
    ask.setObjectName(QStringLiteral("replaceQuestion"));
    // Enter and Escape both answer No; a file is replaced only on a chosen Yes.
    ask.setDefaultButton(QMessageBox::No);
    return ask.exec() == QMessageBox::Yes;
}

QString FromFileName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QPushButton* Button(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    return button;
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TabOrder(QWidget* dialog, std::initializer_list<const char*> names) {
    std::vector<QWidget*> order;
    // Each named widget must exist by now, since the name is looked up among the dialog's
    // children, at any depth.
    for (const char* name : names)
        order.push_back(dialog->findChild<QWidget*>(QString::fromUtf8(name)));
    ChainTabOrder(order);
}

}  // namespace lexicard::gui
