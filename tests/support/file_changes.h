// A malformed input file as a valid base with named changes, so that a case
// of a table of refused files shows its fault: the value, the line or the
// text in which it differs from a file the programs accept.
//
// Values are the words of the file (separated by white space), counted from
// 0 over the whole file, or from 1 within one line. A replacement that starts
// with line breaks puts the value on a later line, so the message shows that
// the reader counts lines.
#pragma once

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace file_changes {

struct Change {
  enum class Kind { value, value_on_line, line, text, end_before_value };
  Kind kind = Kind::value;
  int index = 0;     // value (from 0), or line (from 1)
  int position = 0;  // value within the line (from 1), for value_on_line
  std::string from;  // replaced text, for text
  std::string to;    // the replacement
};

// The value `index` (from 0, over the whole file) becomes `to`.
inline Change value(int index, std::string to) { return {Change::Kind::value, index, 0, "", std::move(to)}; }

// The value `position` (from 1) of line `line` (from 1) becomes `to`.
inline Change value_on_line(int line, int position, std::string to) {
  return {Change::Kind::value_on_line, line, position, "", std::move(to)};
}

// Line `number` (from 1, without its line break) becomes `to`.
inline Change line(int number, std::string to) { return {Change::Kind::line, number, 0, "", std::move(to)}; }

// The first occurrence of `from` becomes `to`.
inline Change text(std::string from, std::string to) {
  return {Change::Kind::text, 0, 0, std::move(from), std::move(to)};
}

// The file ends where value `index` (from 0) began: the values before it and
// the white space after them stay.
inline Change end_before_value(int index) { return {Change::Kind::end_before_value, index, 0, "", ""}; }

namespace detail {

struct Span {
  std::size_t begin, end;
};

inline std::vector<Span> values_of(const std::string& s, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::vector<Span> spans;
  to = std::min(to, s.size());
  for (std::size_t k = from; k < to;) {
    if (std::isspace(static_cast<unsigned char>(s[k]))) {
      ++k;
      continue;
    }
    const std::size_t begin = k;
    while (k < to && !std::isspace(static_cast<unsigned char>(s[k]))) ++k;
    spans.push_back({begin, k});
  }
  return spans;
}

// Where line `number` (from 1) begins and ends (before its line break).
inline Span line_of(const std::string& s, int number) {
  std::size_t begin = 0;
  for (int n = 1; n < number; ++n) {
    begin = s.find('\n', begin);
    if (begin == std::string::npos) throw std::out_of_range("file_changes: no line " + std::to_string(number));
    ++begin;
  }
  const std::size_t end = std::min(s.find('\n', begin), s.size());
  return {begin, end};
}

inline Span value_span(const std::string& s, const Change& c) {
  const std::vector<Span> spans =
      c.kind == Change::Kind::value ? values_of(s) : values_of(s, line_of(s, c.index).begin, line_of(s, c.index).end);
  const int k = c.kind == Change::Kind::value ? c.index : c.position - 1;
  if (k < 0 || k >= int(spans.size())) throw std::out_of_range("file_changes: no such value");
  return spans[k];
}

}  // namespace detail

// The base with one change made.
inline std::string changed(std::string s, const Change& c) {
  switch (c.kind) {
    case Change::Kind::value:
    case Change::Kind::value_on_line: {
      const detail::Span v = detail::value_span(s, c);
      return s.replace(v.begin, v.end - v.begin, c.to);
    }
    case Change::Kind::line: {
      const detail::Span l = detail::line_of(s, c.index);
      return s.replace(l.begin, l.end - l.begin, c.to);
    }
    case Change::Kind::text: {
      const std::size_t at = s.find(c.from);
      if (at == std::string::npos) throw std::out_of_range("file_changes: no \"" + c.from + "\" in the base");
      return s.replace(at, c.from.size(), c.to);
    }
    case Change::Kind::end_before_value: {
      const std::vector<detail::Span> spans = detail::values_of(s);
      if (c.index < 0 || c.index >= int(spans.size())) throw std::out_of_range("file_changes: no such value");
      return s.substr(0, spans[c.index].begin);
    }
  }
  return s;
}

// The base with every change made. Values are counted in the base: the
// changes of values are made from the last value to the first, then those
// of lines and texts in their order.
inline std::string changed(std::string s, std::vector<Change> changes) {
  const auto by_value = [](const Change& c) {
    return c.kind == Change::Kind::value || c.kind == Change::Kind::end_before_value;
  };
  std::stable_sort(changes.begin(), changes.end(), [&](const Change& a, const Change& b) {
    if (by_value(a) != by_value(b)) return by_value(a);
    return by_value(a) && a.index > b.index;
  });
  for (const Change& c : changes) s = changed(std::move(s), c);
  return s;
}

// The same as functions of the base.
inline std::string with_value(const std::string& base, int index, const std::string& to) {
  return changed(base, value(index, to));
}
inline std::string with_line(const std::string& base, int number, const std::string& to) {
  return changed(base, line(number, to));
}
inline std::string replaced(const std::string& base, const std::string& from, const std::string& to) {
  return changed(base, text(from, to));
}

}  // namespace file_changes
