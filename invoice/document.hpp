#pragma once

#include <string>
#include <vector>

#include "invoice/labels.hpp"
#include "invoice/report.hpp"
#include "platform/error.hpp"

namespace invoice {

// Renders the complete invoice document of the report in its language. Fails
// only when the QR bill cannot be made; then the text is empty and the error
// says why.
platform::Result<std::string> ToHTML(const Report& report);

// The document in the pieces it is built in: Head, then the sections, then Tail.
struct Document {
  std::string Head;
  std::vector<std::string> Sections;  // the issues' sections, a run of them each
  std::string Tail;

  size_t size() const;
  // Head, the sections and Tail, moved into one list.
  std::vector<std::string> Pieces() &&;
};

// One issue's section of the details, appended to out.
void AppendSection(std::string& out, const Issue& issue, const Labels& labels);

// The document of the report around its sections, the AppendSection texts of
// report.Issues in order. Fails as ToHTML does.
platform::Result<Document> ToDocument(const Report& report, std::vector<std::string> sections);

}  // namespace invoice
