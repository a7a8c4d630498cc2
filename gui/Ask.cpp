/*
 * Puts questions to the user through Qt's message boxes, input boxes and file dialogs, or through
 * four replaceable hooks held in file-wide variables. Ask is the one way to a message box: it
 * turns the program's button bits into Qt's buttons, runs the box and turns the pressed button
 * back. The shorthands near the end only fill in its request. A hook that is set takes the place
 * of the Qt call; an empty one means the real window.
 */
#include "gui/Ask.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace tabuvert {

namespace {
TAskHook g_ask;
TDialogHook g_dialog;
TFileHook g_file;
TTextHook g_text;

// Each bit is tested on its own, so a mask such as AskOk | AskCancel (1 | 2 = 3) gives both
// buttons and a mask of 0 gives none.
QMessageBox::StandardButtons ToQt(int buttons) {
  QMessageBox::StandardButtons b;
  if (buttons & AskOk) b |= QMessageBox::Ok;
  if (buttons & AskCancel) b |= QMessageBox::Cancel;
  if (buttons & AskYes) b |= QMessageBox::Yes;
  if (buttons & AskNo) b |= QMessageBox::No;
  return b;
}

QMessageBox::StandardButton ToQtButton(int button) {
  switch (button) {
  case AskCancel: return QMessageBox::Cancel;
  case AskYes: return QMessageBox::Yes;
  case AskNo: return QMessageBox::No;
  default: return QMessageBox::Ok;
  }
}

// A result that is none of the four known buttons falls back to the most cautious answer that was
// offered: Cancel, then No, then Ok. With AskYes | AskNo (12) offered, such a result comes back as
// AskNo.
int FromQt(int button, int offered) {
  switch (button) {
  case QMessageBox::Ok: return AskOk;
  case QMessageBox::Cancel: return AskCancel;
  case QMessageBox::Yes: return AskYes;
  case QMessageBox::No: return AskNo;
  default: return (offered & AskCancel) ? AskCancel : (offered & AskNo) ? AskNo : AskOk;
  }
}
} // namespace

void SetAskHook(TAskHook hook) { g_ask = std::move(hook); }
void SetDialogHook(TDialogHook hook) { g_dialog = std::move(hook); }
void SetFileHook(TFileHook hook) { g_file = std::move(hook); }
void SetTextHook(TTextHook hook) { g_text = std::move(hook); }

std::optional<std::string> AskText(QWidget *parent, const std::string &title, const std::string &prompt) {
  if (g_text) return g_text(title, prompt);
  bool ok = false;
  QString text = QInputDialog::getText(parent, QString::fromStdString(title), QString::fromStdString(prompt),
                                       QLineEdit::Normal, {}, &ok);
  // The flag tells a cancel from an empty text confirmed with OK, which comes back as an empty
  // string.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

int Ask(const TAskRequest &r) {
  if (g_ask) return g_ask(r);
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (r.icon) {
  case TAskIcon::Information: icon = QMessageBox::Information; break;
  case TAskIcon::Warning: icon = QMessageBox::Warning; break;
  case TAskIcon::Critical: icon = QMessageBox::Critical; break;
  case TAskIcon::Question: icon = QMessageBox::Question; break;
  }
  QMessageBox box(icon, QString::fromStdString(r.title), QString::fromStdString(r.text), ToQt(r.buttons), r.parent);
  box.setDefaultButton(ToQtButton(r.defaultButton));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  return FromQt(box.exec(), r.buttons);
}

int ExecDialog(QDialog &dialog) {
  if (g_dialog) return g_dialog(dialog);
  return dialog.exec();
}

std::string AskFileName(const TFileRequest &r) {
  std::string name;
  if (g_file) {
    name = g_file(r);
  } else {
    QFileDialog dialog(r.parent, QString::fromStdString(r.title), QString::fromStdString(r.directory),
                       QString::fromStdString(r.filter));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that doesn't exist yet; opening accepts one existing file only.
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    name = dialog.selectedFiles().front().toStdString();
  }
  // Runs for a name from the hook as well. Only a name without a suffix is completed: with the
  // extension sql, "dump" becomes "dump.sql" while "dump.txt" stays.
  if (!name.empty() && !r.defaultExtension.empty() && QFileInfo(QString::fromStdString(name)).suffix().isEmpty())
    name += "." + r.defaultExtension;
  return name;
}

void ShowInfo(QWidget *parent, const std::string &text, const std::string &title) {
  Ask({TAskIcon::Information, title, text, AskOk, AskOk, parent});
}

void ShowWarning(QWidget *parent, const std::string &text, const std::string &title) {
  Ask({TAskIcon::Warning, title, text, AskOk, AskOk, parent});
}

void ShowError(QWidget *parent, const std::string &text, const std::string &title) {
  Ask({TAskIcon::Critical, title, text, AskOk, AskOk, parent});
}

bool Confirm(QWidget *parent, const std::string &text, const std::string &title) {
  // Closing the box comes back as AskCancel and so gives false.
  return Ask({TAskIcon::Question, title, text, AskOk | AskCancel, AskOk, parent}) == AskOk;
}

// Walks the parts between the bars, taking them in turn as caption and pattern list. "SQL
// (*.sql)|*.sql|All|*.*" becomes "SQL (*.sql);;All (*.*)": the first caption's parentheses are
// refilled, the second caption gets its own. An empty filter gives an empty string.
std::string QtFilter(const std::string &pipeFilter) {
  // "Caption (*.a;*.b)|*.a;*.b" pairs; Qt wants the captions, its patterns separated by blanks.
  std::string out;
  size_t pos = 0;
  bool caption = true;
  while (pos <= pipeFilter.size()) {
    size_t bar = pipeFilter.find('|', pos);
    std::string part = pipeFilter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (caption) {
      if (!out.empty()) out += ";;";
      out += part;
    } else {
      // Make sure the patterns Qt reads (inside the parentheses) match the filter's own list.
      size_t open = out.rfind('(');
      std::string patterns = part;
      for (char &c : patterns)
        if (c == ';' || c == ',') c = ' ';
      // Only parentheses that end the text so far belong to the current caption; those of an
      // earlier filter must not be overwritten.
      if (open == std::string::npos || out.back() != ')') {
        out += " (" + patterns + ")";
      } else {
        out = out.substr(0, open) + "(" + patterns + ")";
      }
    }
    caption = !caption;
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

} // namespace tabuvert
