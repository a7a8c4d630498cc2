/*
 * Moves two groups of run settings, the rows to convert and the error limit with its log file,
 * between option objects and widgets. A package finds the widgets on the page, InitUI wires their
 * change events into a view, UpdateView copies options to widgets and UpdateOptions copies them
 * back. Both copies do nothing until SetOptions has found the options and InitUI has set a view.
 * Registration at the end makes these classes and those of the other part groups available by
 * name.
 */
#include "gui/wizards/PartControllers.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "gui/Ask.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "platform/Error.h"
#include "platform/KnownFolders.h"

namespace tabuvert {

// ---- Rows to convert ----

void TConvertRowsSelectUIPackage::Bind(QWidget *page) {
  cbbConvertRows = Find<QComboBox>(page, "cbbConvertRows");
  edtConvertRows = Find<QSpinBox>(page, "edtConvertRows");
  edtSkipRows = Find<QSpinBox>(page, "edtSkipRows");
  lblSkipRows = Find<QLabel>(page, "lblSkipRows");
}

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage &ui) : ui_(ui) {
  // The index is set before the signal is connected, so the handler can't run yet and the matching
  // visibility is set by hand on the next line.
  ui_.cbbConvertRows->setCurrentIndex(0);
  ShowPartControls(false);
  connect(ui_.cbbConvertRows, &QComboBox::currentIndexChanged, this, [this](int index) {
    ShowPartControls(index != 0);
    DoChange(ui_.cbbConvertRows);
  });
  RegisterEvent(ui_.cbbConvertRows, "OnChange");
  Watch(ui_.edtConvertRows.data(), &QSpinBox::valueChanged, "OnChange");
  Watch(ui_.edtSkipRows.data(), &QSpinBox::valueChanged, "OnChange");
}

void TConvertRowsSelectView::ShowPartControls(bool part) {
  ui_.edtConvertRows->setVisible(part);
  ui_.edtSkipRows->setVisible(part);
  ui_.lblSkipRows->setVisible(part);
}

void TConvertRowsSelectController::InitUI() {
  auto *ui = PackageAs<TConvertRowsSelectUIPackage>();
  SetView(std::make_unique<TConvertRowsSelectView>(*ui));
}

void TConvertRowsSelectController::SetOptions(TDataConvertModel *model) {
  // Stored before the base call, so anything the base does with the model already finds options_
  // set.
  options_ = ModelAs<TConvertRowsSelectOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TConvertRowsSelectController::UpdateOptions() {
  if (!options_ || !view()) return;
  const auto &ui = view()->UI();
  const bool all = ui.cbbConvertRows->currentIndex() == 0;
  // A file without the mode reads as "All"; keep it without one while it is "All".
  if (!(all && options_->LoadRowsType.empty())) options_->LoadRowsType = ui.cbbConvertRows->currentText().toStdString();
  // "All" is stored as 0 whatever the hidden spin box holds, while SkipRows is copied in both
  // modes: with 500 and 20 in the boxes, "All" gives LoadRows 0 and SkipRows 20.
  options_->LoadRows = all ? 0 : ui.edtConvertRows->value();
  options_->SkipRows = ui.edtSkipRows->value();
}

void TConvertRowsSelectController::UpdateView() {
  if (!options_ || !view()) return;
  // Filling the widgets changes their values; the view's events are off for this scope so that
  // loading doesn't count as an edit by the user.
  TViewEventsOff off(view());
  const auto &ui = view()->UI();
  // MatchFixedString ignores case. Text that matches no entry gives -1 and leaves the combo box as
  // it is.
  const int index = ui.cbbConvertRows->findText(QString::fromStdString(options_->LoadRowsType), Qt::MatchFixedString);
  if (index >= 0) ui.cbbConvertRows->setCurrentIndex(index);
  // Visibility is taken from the options and not left to the combo box handler, which doesn't run
  // when the index stays the same.
  view()->ShowPartControls(options_->IsPart());
  ui.edtConvertRows->setValue(std::max(0, options_->LoadRows));
  ui.edtSkipRows->setValue(std::max(0, options_->SkipRows));
}

// ---- Errors to allow, log file ----

void TConvertMiscUIPackage::Bind(QWidget *page) {
  edtErrorsToAllow = Find<QSpinBox>(page, "edtErrorsToAllow");
  edtLogFile = Find<QLineEdit>(page, "edtLogFile");
  btnLogFile = Find<QToolButton>(page, "btnLogFile", false);
}

TConvertMiscUIPackage *TConvertMiscController::ui() const { return PackageAs<TConvertMiscUIPackage>(); }

// The name depends only on the current local date, so all calls on one day give the same file.
std::string TConvertMiscController::DefaultLogFile() {
  return AppDataDir() + "/" + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
}

std::string TConvertMiscController::CheckLogFile(const std::string &fileName) {
  std::error_code ec;
  // Must be asked before open(), because O_CREAT makes the file and the answer would then no
  // longer tell a new file from an old one.
  const bool existed = std::filesystem::exists(fileName, ec);
  // O_APPEND without O_TRUNC: an existing file keeps its content; a new one is removed again.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return "Can not create log file \"" + fileName + "\": " + std::strerror(errno) + ", please select another file.";
  ::close(fd);
  if (!existed) std::filesystem::remove(fileName, ec);
  return {};
}

void TConvertMiscController::InitUI() {
  TConvertMiscUIPackage *p = ui();
  auto view = std::make_unique<TDataConvertView>();
  view->Watch(p->edtErrorsToAllow.data(), &QSpinBox::valueChanged, "OnChange");
  view->Watch(p->edtLogFile.data(), &QLineEdit::textChanged, "OnChange");
  p->edtLogFile->setReadOnly(true); // only the browse dialog fills it
  p->edtLogFile->setText(QString::fromStdString(DefaultLogFile()));
  // The view is the connection's context object, so the click handler is disconnected when the
  // view is destroyed. An empty name from the file dialog leaves the field unchanged.
  if (p->btnLogFile)
    QObject::connect(p->btnLogFile, &QToolButton::clicked, view.get(), [this] {
      TFileRequest request;
      request.save = true;
      request.title = "Log File";
      request.filter = "Log File (*.log);;All Files (*)";
      request.defaultExtension = "log";
      request.parent = ui()->Page();
      const std::string file = AskFileName(request);
      if (!file.empty()) LogFileChosen(file);
    });
  SetView(std::move(view));
}

// A file that fails the check clears the field as well as showing the message, so the previous
// name is not kept; the next UpdateOptions then stores an empty LogFile.
void TConvertMiscController::LogFileChosen(const std::string &fileName) {
  const std::string message = CheckLogFile(fileName);
  if (!message.empty()) {
    ShowError(ui()->Page(), message);
    ui()->edtLogFile->clear();
    return;
  }
  ui()->edtLogFile->setText(QString::fromStdString(fileName));
}

void TConvertMiscController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TConvertMiscOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TConvertMiscController::UpdateOptions() {
  if (!options_ || !View()) return;
  options_->ErrorsToAllow = ui()->edtErrorsToAllow->value();
  options_->LogFile = ui()->edtLogFile->text().toStdString();
}

void TConvertMiscController::UpdateView() {
  if (!options_ || !View()) return;
  TViewEventsOff off(View());
  ui()->edtErrorsToAllow->setValue(std::max(0, options_->ErrorsToAllow));
  // Replaces the default name that InitUI put in the field, also when the options hold an empty
  // one.
  ui()->edtLogFile->setText(QString::fromStdString(options_->LogFile));
}

// ---- Registration ----

void RegisterRunParts();        // RunParts.cpp
void RegisterFieldMapParts();   // FieldMapParts.cpp
void RegisterItemMapParts();    // ItemMapParts.cpp
void RegisterSourceDestParts(); // DestParts.cpp

void RegisterWizardClasses() {
  TRttiUtil::RegisterClass<TPartUIPackage>();
  TRttiUtil::RegisterClass<TConvertUIPackage>();
  TRttiUtil::RegisterClass<TBatchConvertUIPackage>();
  TRttiUtil::RegisterClass<TConvertRowsSelectUIPackage>();
  TRttiUtil::RegisterClass<TConvertRowsSelectController>();
  TRttiUtil::RegisterClass<TConvertMiscUIPackage>();
  TRttiUtil::RegisterClass<TConvertMiscController>();
  // The null classes are registered like the others, so a lookup by name finds an object for a
  // part that has nothing to show.
  TRttiUtil::RegisterClass<TNullItemMapController>();
  TRttiUtil::RegisterClass<TNullFieldMapController>();
  TRttiUtil::RegisterClass<TNullPreviewController>();
  TRttiUtil::RegisterClass<TNullItemMapUIPackage>();
  RegisterRunParts();
  RegisterFieldMapParts();
  RegisterItemMapParts();
  RegisterSourceDestParts();
}

} // namespace tabuvert
