#pragma once
// The preview grid of the summary page and the run page's execution: the session runs on
// the window's thread, which lets the window's events through every few hundredths of a
// second, so the page repaints and "Stop" ends the run before the next record.
#include <QPointer>

#include <memory>

#include "gui/wizards/PartBases.h"
#include "gui/wizards/ProgressOutputs.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tabuvert {

class TConvertSessionExecutor;

class TGridPreviewUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QTableWidget> grdPreview;
};

class TGridPreviewController : public TPreviewControllerBase {
public:
  void InitUI() override;
  void UpdateView() override;
  void SelectColumn(int n) override;
  void SourceChanged() override;
  void FieldMapChanged() override;

  static constexpr int kMaxColumnWidth = 200;

private:
  QTableWidget *Grid() const;
  void Reset();
  void ShowRows();
  void ShowHeaders();
  void HideExcluded();
  void Fit(int column, const QString &text);
};

class TOutputUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QProgressBar> pbConvert;
  QPointer<QLabel> lblMessage, lblNotify, lblPercent;
  QPointer<QPlainTextEdit> memOutput;
};

class TConvertExecuteUIPackage : public TOutputUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QPushButton> btnView;
};

class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QProgressBar> pbBatch;
  QPointer<QLabel> lblBatchMessage, lblBatchNotify, lblBatchPercent;
};

class TConvertSessionExecuteController : public TExecuteControllerBase {
public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;

  void InitUI() override;
  bool Run() override;
  void Stop() override;
  bool Running() const { return running_; }

  TProgressConvertOutputer &Outputer() { return outputer_; }

  // Both sides usable: a side whose test statement fails (or that is closed) is connected
  // again; a failure shows its message. Raises nothing.
  bool CheckConnections();

protected:
  virtual void PrepareExecutor(TConvertSessionExecutor &) {}

private:
  TProgressConvertOutputer outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
  bool running_ = false;
};

class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
  void InitUI() override;
  TProgressBatchOutputer &BatchOutputer() { return batch_; }

protected:
  void PrepareExecutor(TConvertSessionExecutor &executor) override;

private:
  TProgressBatchOutputer batch_;
};

void RegisterRunParts();

} // namespace tabuvert
