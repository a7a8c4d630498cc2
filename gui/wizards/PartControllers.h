#pragma once
// The parts every session kind shares (rows to convert, errors to allow and log file), the
// null parts of kinds that do not show a part, and the registration of all part classes
// under the names the session object factory composes.
#include <QPointer>

#include "gui/wizards/PartBases.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tabuvert {

class TConvertMiscOptions;
class TConvertRowsSelectOptions;

class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QComboBox> cbbConvertRows;
  QPointer<QSpinBox> edtConvertRows;
  QPointer<QSpinBox> edtSkipRows;
  QPointer<QLabel> lblSkipRows;
};

class TConvertRowsSelectView : public TDataConvertView {
  Q_OBJECT
public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage &ui);
  // The rows count and "Skip Rows" show unless the mode is "All".
  void ShowPartControls(bool part);
  TConvertRowsSelectUIPackage &UI() const { return ui_; }

private:
  TConvertRowsSelectUIPackage &ui_;
};

class TConvertRowsSelectController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;

private:
  TConvertRowsSelectView *view() const { return static_cast<TConvertRowsSelectView *>(View()); }
  TConvertRowsSelectOptions *options_ = nullptr;
};

class TConvertMiscUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QSpinBox> edtErrorsToAllow;
  QPointer<QLineEdit> edtLogFile;
  QPointer<QToolButton> btnLogFile; // the file-name edit's browse button (optional)
};

class TConvertMiscController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  // "<app data>/Tabuvert/yyyymmdd.log" (the folder is made when missing).
  static std::string DefaultLogFile();
  // Empty when the file can be written without changing an existing file's content, else
  // the message to show.
  static std::string CheckLogFile(const std::string &fileName);

private:
  void LogFileChosen(const std::string &fileName);
  TConvertMiscUIPackage *ui() const;
  TConvertMiscOptions *options_ = nullptr;
};

// Kinds that show no such part.
class TNullItemMapController : public TItemMapControllerBase {};
class TNullFieldMapController : public TSourceDestControllerBase {};
class TNullPreviewController : public TPreviewControllerBase {};
class TNullItemMapUIPackage : public TPartUIPackage {};

// Registers the part controllers, UI packages and the wizard's packages under their
// qualified names; safe to call more than once.
void RegisterWizardClasses();

} // namespace tabuvert
