#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "invoice/issue.hpp"
#include "invoice/labels.hpp"
#include "invoice/report.hpp"
#include "platform/error.hpp"

namespace invoice {

// Appends the issue's section of the details to out: its title, closing time
// and description (description::ToHTML of its clean body, headings from h4),
// an <article> of whole lines. The sections of a report's issues in their
// order are the middle of its document.
void AppendSection(std::string& out, const Issue& issue, const Labels& labels);

// About the room the issues' sections take, so that a buffer they are appended
// to is not copied as it grows: pages reserved but never written cost nothing.
size_t SectionRoom(std::span<const Issue> issues);

// An invoice document in pieces, Head + Sections + Tail: the sections of the
// issues, a run of them each, between what the report renders before and
// after them.
struct Document {
  std::string Head;
  std::vector<std::string> Sections;
  std::string Tail;

  size_t size() const;
  // Head, the sections and Tail, moved into one list.
  std::vector<std::string> Pieces() &&;
};

// The document of the report in its language around the given sections, the
// AppendSection output of report.Issues in order, which it takes over. Fails
// only when the QR bill cannot be made, and the error says why.
platform::Result<Document> ToDocument(const Report& report, std::vector<std::string> sections);

// Renders the complete invoice document of the report in its language, the
// pieces of ToDocument joined. Fails only when the QR bill cannot be made;
// then the text is empty and the error says why.
platform::Result<std::string> ToHTML(const Report& report);

}  // namespace invoice
