/*
 * Runs a statement and shows its rows in a grid. Open decides whether to count, opens the query in
 * the background and hands it to the model. Show wraps this in a modal dialog and reports a failed
 * open instead of showing an empty window.
 */
#include "gui/main/ViewDataForm.h"

#include <QHeaderView>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/main/QueryModel.h"
#include "ui_ViewDataForm.h"

namespace tabuvert {

TViewDataForm::TViewDataForm(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TViewDataForm>()), model_(new TQueryModel(this)) {
  ui_->setupUi(this);
  ui_->grdData->setModel(model_);
}

TViewDataForm::~TViewDataForm() = default;

void TViewDataForm::Open(TDBObjectFactory &side, const std::string &statement) {
  // Stays false without a dictionary or when its check raises, so a failed check never stops the
  // data from being shown.
  bool count = false;
  if (side.GetDictionary()) {
    try {
      count = side.GetDictionary()->CanCountFromResult(statement);
    } catch (const std::exception &) {
    }
  }
  std::unique_ptr<TDBQuery> query;
  RunInBackground(this, [&] {
    auto open = [&](bool withCount) {
      // Each attempt gets a fresh query, which replaces the one that failed.
      query = side.GetConnection().CreateQuery();
      query->SetParamCheck(false);
      query->SetFetchRows(50);
      query->SetSQL(statement);
      query->SetQueryRecCount(withCount);
      query->Open();
    };
    try {
      open(count);
    } catch (const std::exception &) {
      if (!count) throw;
      count = false; // counting failed: without it
      open(false);
    }
  });
  // The count is read first because the next line moves the query into the model.
  ui_->lblCount->setText(count ? QString::number(query->RecordCount()) + " Records" : QString());
  model_->SetQuery(std::move(query));
  for (int c = 0; c < model_->columnCount(); ++c) {
    ui_->grdData->resizeColumnToContents(c);
    if (ui_->grdData->columnWidth(c) > 200) ui_->grdData->setColumnWidth(c, 200);
  }
}

void TViewDataForm::Show(QWidget *parent, TDBObjectFactory &side, const std::string &statement) {
  TViewDataForm form(parent);
  try {
    form.Open(side, statement);
  } catch (const std::exception &e) {
    ShowError(parent, e.what());
    return;
  }
  ExecDialog(form);
  form.model_->Clear();
}

} // namespace tabuvert
