#pragma once
// The column map of one source and one destination table: which source columns are
// written, into which destination column, with which date format and NULLIF text. Shown
// on the destination page of the one-table wizards and in the "Map Fields" dialog.
#include <QPointer>

#include <string>
#include <vector>

#include "gui/wizards/PartBases.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTableWidget;

namespace tabuvert {

class TSourceOptions;
class TTableDestOptions;

// One grid row. DestIndex points into the destination column list; -1: none.
struct TFieldMapRow {
  bool Include = true;
  std::string Source;
  int DestIndex = -1;
  std::string Format;
  std::string NullIf;
  bool Flag = false;
};

class TFieldMapUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QTableWidget> grdFields;
  QPointer<QPushButton> btnSelectAll;
  QPointer<QPushButton> btnSelectNone;
  QPointer<QCheckBox> cbMapColumns; // optional: mapping can be switched off
};

// Grid columns: include, source column, destination column (list), format (list), NULLIF.
class TTableFieldMapView : public TDataConvertView {
  Q_OBJECT
public:
  enum { ColInclude, ColSource, ColDest, ColFormat, ColNullIf };
  explicit TTableFieldMapView(TFieldMapUIPackage &ui);

  // A row's destination column chosen by the user.
  std::function<void(int row)> OnDestPicked;

  void SetDestColumns(const std::vector<std::string> &columns);
  const std::vector<std::string> &DestColumns() const { return destColumns_; }
  // The format column shows only with choices; the NULLIF column only when shown.
  void SetFormatChoices(const std::vector<std::string> &choices);
  void SetShowNullIf(bool show);

  void SetRows(const std::vector<TFieldMapRow> &rows);
  std::vector<TFieldMapRow> Rows() const;
  int RowCount() const;
  TFieldMapRow Row(int row) const;
  void SetRow(int row, const TFieldMapRow &value);
  void SetFormat(int row, const std::string &format);
  void CheckAll(bool on);
  bool MappingOn() const;
  void SetMappingOn(bool on);
  // Set by any user edit since the grid was last filled from the models.
  bool Touched() const { return touched_; }
  void SetTouched(bool on) { touched_ = on; }

  // No checked row, a checked row without destination, a destination used twice.
  bool ValidateView() override;
  TFieldMapUIPackage &UI() const { return ui_; }

private:
  void Changed(QObject *sender);
  // Grid and buttons show only while mapping is on.
  void ShowMapping();
  void FillRow(int row, const TFieldMapRow &value);
  void Fit();

  TFieldMapUIPackage &ui_;
  std::vector<std::string> destColumns_;
  std::vector<std::string> formatChoices_;
  bool showNullIf_ = true;
  bool touched_ = false;
};

// Drives a column-map grid from the current source and destination options of the sets.
class TTableFieldMapController : public TSourceDestControllerBase {
public:
  void InitUI() override;
  void UpdateOptions() override;
  void UpdateView() override;
  bool CheckValid() override;
  void SourceChanged() override;
  void DestChanged() override;
  // NULLIF shows as the factory says.
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetShowsNullIf(bool show);

  // The grid as a field-map text: one segment per row, checked or not.
  std::string FieldMapText() const;
  // Rebuilds the destination column list, then one row per segment.
  void SetFieldMapText(const std::string &text);
  // Rows from the source with the automatic map (what the two Changed reactions do).
  void BuildAutomaticMap();

  TTableFieldMapView *view() const { return static_cast<TTableFieldMapView *>(View()); }

private:
  TSourceOptions *Source() const;
  TTableDestOptions *Dest() const;
  void RefillDestColumns();
  std::vector<TFieldMapRow> SourceRows() const;
  void AutoMap(std::vector<TFieldMapRow> &rows) const;
  std::string ProposeFormat(int row, int destIndex) const;
  void Rebuild(bool autoMap);

  bool showsNullIf_ = true;
};

// The automatic map of the source's columns onto the destination's: by name (trimmed,
// case-insensitive), then by the name with ".", ":" and "\" as "_", then, with as many
// columns on both sides, by position.
void AutoMapRows(std::vector<TFieldMapRow> &rows, const std::vector<std::string> &destColumns);

void RegisterFieldMapParts();

} // namespace tabuvert
