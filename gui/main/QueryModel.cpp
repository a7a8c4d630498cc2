/*
 * Feeds a table view from an open query, holding the fetched rows as optional strings. SetQuery
 * caches the column facts and loads the first block; later blocks come through canFetchMore and
 * fetchMore as the view asks for them. AtEnd ties these together: it is true without a query,
 * after the last row and once the query is closed, which is also how a failed read stops further
 * fetching.
 */
#include "gui/main/QueryModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "db/access/DBConnection.h"
#include "db/access/FieldType.h"

namespace tabuvert {

namespace {
bool IsBinaryType(TFieldType t) {
  return t == TFieldType::ftBlob || t == TFieldType::ftBytes || t == TFieldType::ftVarBytes ||
         t == TFieldType::ftGraphic || t == TFieldType::ftTypedBinary;
}
bool IsMemoType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftWideMemo;
}
} // namespace

std::string HexText(std::string_view bytes) {
  static const char *digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type keeps the shift from going negative for bytes above 127. Byte 0xAF gives
  // digits 10 and 15, so "AF".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TQueryModel::TQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

TQueryModel::~TQueryModel() = default;

// Names and column kinds are copied out of the query, so rows already read can still be shown
// after a failed fetch has closed it.
void TQueryModel::SetQuery(std::unique_ptr<TDBQuery> query) {
  beginResetModel();
  query_ = std::move(query);
  names_.clear();
  binary_.clear();
  longText_.clear();
  rows_.clear();
  if (query_) {
    for (size_t i = 0; i < query_->FieldCount(); ++i) {
      const TDBField &f = query_->Fields(i);
      names_.push_back(f.Name());
      binary_.push_back(IsBinaryType(f.DataType()));
      longText_.push_back(IsMemoType(f.DataType()));
    }
  }
  endResetModel();
  // Comes after the reset has ended, because fetchMore announces inserted rows and the two
  // notifications must not nest.
  if (query_) fetchMore({});
}

void TQueryModel::Clear() {
  beginResetModel();
  query_.reset();
  names_.clear();
  binary_.clear();
  longText_.clear();
  rows_.clear();
  endResetModel();
}

bool TQueryModel::AtEnd() const { return !query_ || !query_->Active() || query_->Eof(); }

// A table has no child rows, so any valid parent gets 0.
int TQueryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TQueryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(names_.size()); }

QVariant TQueryModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  const auto &value = rows_[size_t(index.row())][size_t(index.column())];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole: {
    if (!value) return QStringLiteral("(null)");
    if (binary_[size_t(index.column())]) return QString("(%1 bytes)").arg(value->size());
    QString text = QString::fromStdString(*value);
    // One line in a cell; the text viewer shows the whole value.
    if (text.size() > 500) text = text.left(500) + QChar(0x2026);
    return text.replace('\n', QChar(0x21B5));
  }
  case Qt::ForegroundRole:
    if (!value || binary_[size_t(index.column())]) return QBrush(QColor(128, 128, 128));
    return {};
  case Qt::FontRole:
    if (!value) {
      QFont f;
      f.setItalic(true);
      return f;
    }
    return {};
  default: return {};
  }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section < int(names_.size()) ? QString::fromStdString(names_[size_t(section)]) : QVariant();
  return section + 1; // the record number
}

bool TQueryModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !AtEnd(); }

// Collects rows in a local block first, because the view must be told the exact range before rows_
// grows. With 200 rows held and 50 read, the range is 200 to 249. Rows read before an error are
// still added.
void TQueryModel::fetchMore(const QModelIndex &parent) {
  if (parent.isValid() || AtEnd()) return;
  std::vector<std::vector<std::optional<std::string>>> block;
  try {
    while (block.size() < size_t(BlockRows) && !query_->Eof()) {
      std::vector<std::optional<std::string>> row;
      row.reserve(query_->FieldCount());
      for (size_t i = 0; i < query_->FieldCount(); ++i) {
        const TDBField &f = query_->Fields(i);
        // Keeps NULL apart from an empty string, which is stored as a value.
        row.push_back(f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString()));
      }
      block.push_back(std::move(row));
      query_->Next();
    }
  } catch (const std::exception &e) {
    // Closed before the signal goes out, so that a receiver already sees AtEnd as true.
    query_->Close();
    emit FetchFailed(QString::fromStdString(e.what()));
  }
  // An empty block would announce a range whose end lies before its start.
  if (block.empty()) return;
  beginInsertRows({}, int(rows_.size()), int(rows_.size() + block.size()) - 1);
  for (auto &row : block)
    rows_.push_back(std::move(row));
  endInsertRows();
}

} // namespace tabuvert
