#pragma once
// The rows of an open query for a grid. The query stays open and rows are read in blocks as
// the view asks for more (scrolling down), never the whole result at once. Values are kept as
// the text the grid shows; NULL stays distinguishable.
#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabuvert {

class TDBQuery;

class TQueryModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int BlockRows = 200;

  explicit TQueryModel(QObject *parent = nullptr);
  ~TQueryModel() override;

  // Takes an open query (positioned on its first row) and reads the first block.
  void SetQuery(std::unique_ptr<TDBQuery> query);
  // Closes the query and empties the model.
  void Clear();
  bool HasQuery() const { return query_ != nullptr; }
  // Rows read so far; whether the query has more.
  int FetchedRows() const { return int(rows_.size()); }
  bool AtEnd() const;

  // The value as stored (nullopt for NULL) and whether the column holds bytes or long text.
  const std::optional<std::string> &Value(int row, int column) const { return rows_.at(row).at(column); }
  bool IsBinary(int column) const { return binary_.at(column); }
  bool IsLongText(int column) const { return longText_.at(column); }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex &parent) const override;
  void fetchMore(const QModelIndex &parent) override;

signals:
  // A block could not be read (the message of the database).
  void FetchFailed(const QString &message);

private:
  std::unique_ptr<TDBQuery> query_;
  std::vector<std::string> names_;
  std::vector<bool> binary_, longText_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
};

// Bytes as hexadecimal digits, two per byte.
std::string HexText(std::string_view bytes);

} // namespace tabuvert
