#pragma once
// Helpers shared by the writer tests: a query's rows as optional texts, a double's shortest
// round-tripping text, and a reader copied into a writer.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "db/access/DBConnection.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"

namespace tabuvert::test {

using Row = std::vector<std::optional<std::string>>;

inline std::vector<Row> Rows(TDBConnection &conn, const std::string &sql) {
  auto q = conn.CreateQuery();
  q->SetSQL(sql);
  q->Open();
  std::vector<Row> out;
  for (; !q->Eof(); q->Next()) {
    Row r;
    for (size_t i = 0; i < q->FieldCount(); ++i)
      r.push_back(q->Fields(i).IsNull() ? std::nullopt : std::optional<std::string>(q->Fields(i).AsString()));
    out.push_back(r);
  }
  return out;
}

inline std::string Shortest(double d) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Copies every row of the reader into the writer, as the record loop does.
inline void CopyAll(TDataReader &reader, TDataWriter &writer) {
  writer.BeforeWork();
  for (reader.GotoIndex(1); reader.HasNext(); reader.Next()) {
    writer.BeginRecord();
    for (int i = 0; i < reader.GetColumnCount(); ++i)
      writer.SetValue(i, reader.FilteredValue(i));
    writer.Write();
  }
  writer.AfterWork();
}

} // namespace tabuvert::test
