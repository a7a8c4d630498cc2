/*
 * Builds the concrete wizard pages. Each constructor sets the object name, loads its Designer form
 * into the work area and then adjusts the controls, so SetupForm has to come before any use of a
 * control through ui_. The ui_ object holds only pointers; the widgets belong to the work area and
 * die with it. The summary and output pages serve a plain and a fuller variant by cutting a group
 * out of one form, and NewWizardPage picks the class from its name.
 */
#include "gui/wizards/WizardPages.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "options/ConvertSession.h"
#include "platform/Error.h"
#include "ui_ItemMapDlg.h"
#include "ui_OpenQueryDlg.h"
#include "ui_OpenTableDlg.h"
#include "ui_OutputDlg.h"
#include "ui_SelectDestDBSchemaDlg.h"
#include "ui_SelectSourceDBSchemaDlg.h"
#include "ui_SetTableDlg.h"
#include "ui_SummaryDlg.h"

namespace tabuvert {

namespace {

// The last visible column takes whatever width is left. Rows get the font height plus 6 pixels, so
// a 16 pixel font gives rows of 22.
void StretchLastColumn(QTableWidget *grid) {
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->resizeColumnsToContents(); // whole captions
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

} // namespace

TOpenTableDlg::TOpenTableDlg(QWidget *parent) : TWizardDlg(parent), ui_(std::make_unique<Ui::TOpenTablePage>()) {
  setObjectName("TOpenTableDlg");
  SetupForm(*ui_);
  // The preferred width no longer follows the longest schema name, so a long one can't widen the
  // page.
  ui_->cbbSourceSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}
// Stands here because deleting the form object needs its complete class, which the generated ui_
// header gives; the other pages do the same.
TOpenTableDlg::~TOpenTableDlg() = default;

TOpenQueryDlg::TOpenQueryDlg(QWidget *parent) : TWizardDlg(parent), ui_(std::make_unique<Ui::TOpenQueryPage>()) {
  setObjectName("TOpenQueryDlg");
  SetupForm(*ui_);
  QPlainTextEdit *sql = ui_->edtSql;
  sql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // With the editor as context the connection ends when the editor is destroyed. The toggled
  // signal comes only on a change, so until then the form's own wrap mode holds.
  connect(ui_->chkWordWrap, &QCheckBox::toggled, sql,
          [sql](bool on) { sql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
  // The editor's menu: Cut, Copy, Paste, Select All.
  sql->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sql, &QWidget::customContextMenuRequested, sql, [sql](const QPoint &at) {
    // Built anew for each request, so the enabled states match the selection and clipboard of that
    // moment; exec blocks until the menu closes, and the actions go with it.
    QMenu menu(sql);
    menu.addAction("Cu&t", sql, &QPlainTextEdit::cut)->setEnabled(sql->textCursor().hasSelection());
    menu.addAction("&Copy", sql, &QPlainTextEdit::copy)->setEnabled(sql->textCursor().hasSelection());
    menu.addAction("&Paste", sql, &QPlainTextEdit::paste)->setEnabled(sql->canPaste());
    menu.addAction("Select &All", sql, &QPlainTextEdit::selectAll);
    menu.exec(sql->mapToGlobal(at));
  });
}
TOpenQueryDlg::~TOpenQueryDlg() = default;

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget *parent)
    : TWizardDlg(parent), ui_(std::make_unique<Ui::TSelectSourceDBSchemaPage>()) {
  setObjectName("TSelectSourceDBSchemaDlg");
  SetupForm(*ui_);
  HideBack();
  StretchLastColumn(ui_->grdTableList);
}
TSelectSourceDBSchemaDlg::~TSelectSourceDBSchemaDlg() = default;

TSetTableDlg::TSetTableDlg(QWidget *parent) : TWizardDlg(parent), ui_(std::make_unique<Ui::TSetTablePage>()) {
  setObjectName("TSetTableDlg");
  SetupForm(*ui_);
  ui_->btnNewTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  ui_->btnRefreshTables->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  for (QToolButton *b : {ui_->btnNewTable, ui_->btnRefreshTables})
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  StretchLastColumn(ui_->grdFields);
}
TSetTableDlg::~TSetTableDlg() = default;

TSelectDestDBSchemaDlg::TSelectDestDBSchemaDlg(QWidget *parent)
    : TWizardDlg(parent), ui_(std::make_unique<Ui::TSelectDestDBSchemaPage>()) {
  setObjectName("TSelectDestDBSchemaDlg");
  SetupForm(*ui_);
  StretchLastColumn(ui_->grdTableList);
}
TSelectDestDBSchemaDlg::~TSelectDestDBSchemaDlg() = default;

TItemMapDlg::TItemMapDlg(QWidget *parent) : TWizardDlg(parent), ui_(std::make_unique<Ui::TItemMapPage>()) {
  setObjectName("TItemMapDlg");
  SetupForm(*ui_);
  ui_->grdTables->setColumnHidden(4, true); // "Result" and "Rows" appear after a run
  ui_->grdTables->setColumnHidden(5, true);
  StretchLastColumn(ui_->grdTables);
}
TItemMapDlg::~TItemMapDlg() = default;

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget *parent) : TSimpleSummaryDlg(false, parent) {}

TSimpleSummaryDlg::TSimpleSummaryDlg(bool preview, QWidget *parent)
    : TSummaryDlg(parent), ui_(std::make_unique<Ui::TSummaryPage>()) {
  setObjectName(preview ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg");
  SetupForm(*ui_);
  if (!preview) {
    // Deleting the group removes it from its layout and takes its child widgets along, so the
    // pointers to them are cleared too.
    delete ui_->gbPreview; // no preview grid on this page
    ui_->gbPreview = nullptr;
    ui_->grdPreview = nullptr;
    // QWIDGETSIZE_MAX is Qt's value for no limit: the text may grow into the freed space.
    ui_->memSummary->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}
TSimpleSummaryDlg::~TSimpleSummaryDlg() = default;

QPlainTextEdit *TSimpleSummaryDlg::SummaryText() const { return ui_->memSummary; }

void TSimpleSummaryDlg::ShowSummary(const TConvertSession &session) {
  ui_->memSummary->setPlainText(QString::fromStdString(session.GetSummary()).replace("\r\n", "\n"));
}

TOutputDlg::TOutputDlg(QWidget *parent) : TOutputDlg(false, parent) {}

TOutputDlg::TOutputDlg(bool batch, QWidget *parent) : TConvertDlg(parent), ui_(std::make_unique<Ui::TOutputPage>()) {
  setObjectName(batch ? "TOutputAllDlg" : "TOutputDlg");
  SetupForm(*ui_);
  if (!batch) {
    // As on the summary page, the pointers into the deleted group are cleared and can be tested
    // for null.
    delete ui_->gbBatch;
    ui_->gbBatch = nullptr;
    ui_->pbBatch = nullptr;
    ui_->lblBatchMessage = ui_->lblBatchNotify = ui_->lblBatchPercent = nullptr;
  }
  ui_->memOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}
TOutputDlg::~TOutputDlg() = default;

void TOutputDlg::AppendOutput(const std::string &line) {
  ui_->memOutput->appendPlainText(QString::fromStdString(line));
  // Brings the newest line into view even when the user has scrolled up.
  ui_->memOutput->verticalScrollBar()->setValue(ui_->memOutput->verticalScrollBar()->maximum());
}

// The caller owns the page, and a parent would delete it as well, so the page has to go before its
// parent does. Names match exactly, case included; an unknown one throws.
std::unique_ptr<TWizardDlg> NewWizardPage(const std::string &className, QWidget *parent) {
  if (className == "TOpenTableDlg") return std::make_unique<TOpenTableDlg>(parent);
  if (className == "TOpenQueryDlg") return std::make_unique<TOpenQueryDlg>(parent);
  if (className == "TSelectSourceDBSchemaDlg") return std::make_unique<TSelectSourceDBSchemaDlg>(parent);
  if (className == "TSetTableDlg") return std::make_unique<TSetTableDlg>(parent);
  if (className == "TSelectDestDBSchemaDlg") return std::make_unique<TSelectDestDBSchemaDlg>(parent);
  if (className == "TItemMapDlg") return std::make_unique<TItemMapDlg>(parent);
  if (className == "TSimpleSummaryDlg") return std::make_unique<TSimpleSummaryDlg>(parent);
  if (className == "TPreviewSummaryDlg") return std::make_unique<TPreviewSummaryDlg>(parent);
  if (className == "TOutputDlg") return std::make_unique<TOutputDlg>(parent);
  if (className == "TOutputAllDlg") return std::make_unique<TOutputAllDlg>(parent);
  throw Error("Can not find class type: " + className);
}

} // namespace tabuvert
