// What every dialog of the application uses: the choosers of files and
// folders (tests put their own in), the icon, the question before a file is
// replaced, and buttons and tab order by the original control ids.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace lexicard::gui {

// Chooses a file to open: (dialog, filter description, pattern) -> path, or
// an empty string when cancelled. Tests put their own chooser here.
using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;
FileChooser& Chooser();
// The same for a file to write. It does not ask before replacing a file:
// whoever writes it asks.
FileChooser& SaveChooser();
// Chooses a folder: (dialog) -> path, or an empty string when cancelled.
using FolderChooser = std::function<QString(QWidget*)>;
FolderChooser& ChooseFolder();

QIcon ApplicationIcon();

// The file dialogs do not ask before replacing: whoever writes asks, once.
bool ConfirmReplace(QWidget* parent, const QString& path);

QString FromFileName(const std::string& name);
// A push button named "button<id>".
QPushButton* Button(QWidget* parent, const QString& text, int id);
void ChainTabOrder(const std::vector<QWidget*>& order);
// The tab order of a dialog, by object name: OK and Cancel first, then the
// controls as the original dialogs list them.
void TabOrder(QWidget* dialog, std::initializer_list<const char*> names);

}  // namespace lexicard::gui
