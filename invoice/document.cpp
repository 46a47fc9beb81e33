#include "invoice/document.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "description/description.hpp"
#include "invoice/templates.hpp"
#include "platform/fatal.hpp"
#include "platform/htmltemplate.hpp"
#include "qrbill/html.hpp"

namespace invoice {

namespace {

using platform::TemplateValue;

// The names the document's template reads, by their index in kNames.
enum Name : size_t {
  // One index serves several records: kTitle is a column heading in LabelsRecord but the issue's
  // own title in RowList and SectionRecord. A new name goes before kNameCount, which sizes kNames,
  // and needs its line there as well.
  kLabels,
  kLanguage,
  kTitleOf,
  kInvoice,
  kDate,
  kPeriod,
  kRate,
  kBillTo,
  kIssue,
  kTitle,
  kEffort,
  kPrice,
  kTotal,
  kNetTotal,
  kGrossTotal,
  kTerms,
  kDetails,
  kClosed,
  kStyle,
  kInvoiceCSS,
  kCreditor,
  kName,
  kStreet,
  kNumber,
  kZIPCode,
  kPlace,
  kContact,
  kVatNumber,
  kReference,
  kDebtor,
  kIssues,
  kShorthand,
  kDuration,
  kVat,
  kLabel,
  kAmount,
  kGross,
  kTotalDuration,
  kTotalPrice,
  kPaymentTerms,
  kQRBill,
  kSections,
  kDescription,
  kNameCount
};

// Assigning by index ties each text to its constant, so reordering the enum cannot shift the
// names. A constant without a line here would be left with an empty name.
constexpr auto kNames = [] {
  std::array<std::string_view, kNameCount> n{};
  n[kLabels] = "Labels";
  n[kLanguage] = "Language";
  n[kTitleOf] = "TitleOf";
  n[kInvoice] = "Invoice";
  n[kDate] = "Date";
  n[kPeriod] = "Period";
  n[kRate] = "Rate";
  n[kBillTo] = "BillTo";
  n[kIssue] = "Issue";
  n[kTitle] = "Title";
  n[kEffort] = "Effort";
  n[kPrice] = "Price";
  n[kTotal] = "Total";
  n[kNetTotal] = "NetTotal";
  n[kGrossTotal] = "GrossTotal";
  n[kTerms] = "Terms";
  n[kDetails] = "Details";
  n[kClosed] = "Closed";
  n[kStyle] = "Style";
  n[kInvoiceCSS] = "InvoiceCSS";
  n[kCreditor] = "Creditor";
  n[kName] = "Name";
  n[kStreet] = "Street";
  n[kNumber] = "Number";
  n[kZIPCode] = "ZIPCode";
  n[kPlace] = "Place";
  n[kContact] = "Contact";
  n[kVatNumber] = "VatNumber";
  n[kReference] = "Reference";
  n[kDebtor] = "Debtor";
  n[kIssues] = "Issues";
  n[kShorthand] = "Shorthand";
  n[kDuration] = "Duration";
  n[kVat] = "Vat";
  n[kLabel] = "Label";
  n[kAmount] = "Amount";
  n[kGross] = "Gross";
  n[kTotalDuration] = "TotalDuration";
  n[kTotalPrice] = "TotalPrice";
  n[kPaymentTerms] = "PaymentTerms";
  n[kQRBill] = "QRBill";
  n[kSections] = "Sections";
  n[kDescription] = "Description";
  return n;
}();

// The template, and the body of its {{#Sections}} loop for one issue.
struct Templates {
  platform::Template Document;
  platform::Template Section;
};

// Compiles on the first call and hands out the same object afterwards; C++ runs the initialiser of
// a local static once even when threads arrive together. The section has to be taken out of
// document before document is moved into the result.
const Templates& Compiled() {
  static const Templates compiled = [] {
    platform::Template document = platform::BuiltInTemplate("report", htmlTemplate, kNames);
    auto section = document.Section("Sections");
    if (!section) platform::Abort("template report: " + section.error().message);
    return Templates{std::move(document), *std::move(section)};
  }();
  return compiled;
}

TemplateValue Text(std::string_view text) { return TemplateValue::Text(text); }

// The labels as the template reads them: {{Labels.Total}}.
class LabelsRecord final : public platform::TemplateRecord {
 public:
  explicit LabelsRecord(const Labels& labels) : l_(labels) {}

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kLanguage:
        return Text(l_.Language);
      case kTitleOf:
        return Text(l_.TitleOf);
      case kInvoice:
        return Text(l_.Invoice);
      case kDate:
        return Text(l_.Date);
      case kPeriod:
        return Text(l_.Period);
      case kRate:
        return Text(l_.Rate);
      case kBillTo:
        return Text(l_.BillTo);
      case kIssue:
        return Text(l_.Issue);
      case kTitle:
        return Text(l_.Title);
      case kEffort:
        return Text(l_.Effort);
      case kPrice:
        return Text(l_.Price);
      case kTotal:
        return Text(l_.Total);
      case kNetTotal:
        return Text(l_.NetTotal);
      case kGrossTotal:
        return Text(l_.GrossTotal);
      case kTerms:
        return Text(l_.Terms);
      case kDetails:
        return Text(l_.Details);
      case kClosed:
        return Text(l_.Closed);
      default:
        return {};
    }
  }

 private:
  const Labels& l_;
};

// A party's address block: {{#Creditor}}{{Name}}…{{/Creditor}}.
class PartyRecord final : public platform::TemplateRecord {
 public:
  explicit PartyRecord(const qrbill::Party& party) : p_(party) {}

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kName:
        return Text(p_.Name);
      case kStreet:
        return Text(p_.Address.Street);
      case kNumber:
        return Text(p_.Address.Number);
      case kZIPCode:
        return Text(p_.Address.ZIPCode);
      case kPlace:
        return Text(p_.Address.Place);
      case kContact:
        return Text(p_.Contact);
      default:
        return {};
    }
  }

 private:
  const qrbill::Party& p_;
};

// The rows of the table of issues, each made when the template reaches it.
class RowList final : public platform::TemplateList, public platform::TemplateRecord {
 public:
  explicit RowList(const Report& report) : report_(report) {}

  size_t size() const override { return report_.Issues.size(); }

  // Makes row i current by overwriting the fields that Get reads. A single row exists at a time,
  // so the template must finish one row before it asks for the next, and Get needs a prior Item
  // because issue_ starts out null. The fields are mutable as the interface is const, which also
  // means that one RowList cannot serve two renderings at once.
  TemplateValue Item(size_t i) const override {
    issue_ = &report_.Issues[i];
    shorthand_ = issue_->Shorthand();
    duration_ = fmtDuration(issue_->Duration);
    price_ = report_.applyRate(issue_->Duration);
    // The class is both a list and a record; the cast picks the record, so that the value stands
    // for a row and not for the list again.
    return TemplateValue::Of(static_cast<const platform::TemplateRecord&>(*this));
  }

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kShorthand:
        return Text(shorthand_);
      case kTitle:
        return Text(issue_->Title);
      case kDuration:
        return Text(duration_);
      case kPrice:
        return Text(price_);
      default:
        return {};
    }
  }

 private:
  const Report& report_;
  // The row of the item last asked for.
  mutable const Issue* issue_ = nullptr;
  mutable std::string shorthand_;
  mutable std::string duration_;
  mutable std::string price_;
};

// The VAT lines below the net total: {{#Vat}}{{Label}}…{{/Vat}}.
struct VatRecord final : platform::TemplateRecord {
  std::string Label;
  std::string Amount;
  std::string Gross;

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kLabel:
        return Text(Label);
      case kAmount:
        return Text(Amount);
      case kGross:
        return Text(Gross);
      default:
        return {};
    }
  }
};

// The rate with at least two decimals: "120.00", "87.125".
std::string Decimal(double value) {
  // The longer text wins: 87.5 gives "87.50" against "87.5" and keeps the two decimals, while
  // 87.125 has more digits than two decimals can show and stays as it is, so the printed rate is
  // not a rounded one.
  const std::string two = fmt::format("{:.2f}", value);
  const std::string shortest = fmt::format("{}", value);
  return shortest.size() > two.size() ? shortest : two;
}

// "zahlbar innert 30 Tagen, bis 20.01.2027"; "zahlbar sofort".
std::string PaymentTerms(const Report& report, const Labels& labels) {
  // May be called only when PaymentTermDays is set, as it is dereferenced unchecked. Zero days
  // takes the short sentence without a date; one day takes the singular. With 30 days, a report of
  // 05.03.2025 is due by 04.04.2025.
  const int64_t days = *report.Terms.PaymentTermDays;
  if (days == 0) return std::string(labels.PayableNow);
  return fmt::format("{} {} {}, {} {}", labels.PayableWithin, days,
                     days == 1 ? labels.Day : labels.Days, labels.PayableBy,
                     fmtDate(*report.DueDate()));
}

// Everything of the report that the document shows around its sections, whose
// place it marks in `at`.
class ReportRecord final : public platform::TemplateRecord {
 public:
  ReportRecord(const Report& report, const Labels& labels, std::string bill, size_t& at)
      : report_(report),
        labels_(labels),
        creditor_(report.Creditor),
        rows_(report),
        bill_(std::move(bill)),
        at_(at) {
    if (report.Debtor != nullptr) debtor_.emplace(*report.Debtor);
    date_ = fmtDate(report.Date);
    period_ = fmt::format("{} – {}", fmtDate(report.Period.First), fmtDate(report.Period.Last));
    rate_ = Decimal(report.Rate) + " CHF";
    totalDuration_ = fmtDuration(report.TotalDuration());
    totalPrice_ = report.TotalAmount();
    // A rate of zero leaves vat_ empty and with it the VAT lines out of the page. At 8.1 percent,
    // a net total of 26.65 shows 2.15 of VAT and 28.80 as the gross amount.
    if (report.Terms.VatRate > 0) {
      vat_.emplace();
      // The format puts no space before the percent sign or the colon, because spacing there
      // differs by language: French sets a no-break space before its colon, German none.
      vat_->Label = fmt::format("{} {}{}{}", labels.Vat, RateText(report.Terms.VatRate),
                                labels.Percent, labels.Colon);
      vat_->Amount = report.VatAmount();
      vat_->Gross = report.GrossAmount();
    }
    // This asks whether a term was set, not whether it is above zero, since a term of 0 days has a
    // sentence of its own.
    if (report.Terms.PaymentTermDays) paymentTerms_ = PaymentTerms(report, labels);
  }

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kLabels:
        return TemplateValue::Of(labels_);
      case kStyle:
        return Text(style);
      case kInvoiceCSS:
        return Text(report_.Bill.CSS());
      case kDate:
        return Text(date_);
      case kReference:
        return Text(report_.Bill.Reference);
      case kPeriod:
        return Text(period_);
      case kRate:
        return Text(rate_);
      case kCreditor:
        return TemplateValue::Of(creditor_);
      case kVatNumber:
        if (report_.Terms.VatNumber.empty()) return {};
        return Text(report_.Terms.VatNumber);
      case kDebtor:
        // An absent part answers with an empty value instead of a record or text, so the template
        // leaves its block out. The VAT number, VAT lines and payment terms work the same way.
        if (!debtor_) return {};
        return TemplateValue::Of(*debtor_);
      case kIssues:
        return TemplateValue::Of(static_cast<const platform::TemplateList&>(rows_));
      case kTotalDuration:
        return Text(totalDuration_);
      case kTotalPrice:
        return Text(totalPrice_);
      case kVat:
        if (!vat_) return {};
        return TemplateValue::Of(*vat_);
      case kPaymentTerms:
        if (!paymentTerms_) return {};
        return Text(*paymentTerms_);
      case kQRBill:
        return Text(bill_);
      case kSections:
        // Instead of rendering the loop, this gives the template the number of issues and the
        // variable that receives the loop's offset in the page. The count still matters, as the
        // text around the loop differs for an empty report.
        return TemplateValue::Elsewhere(report_.Issues.size(), at_);
      default:
        return {};
    }
  }

 private:
  const Report& report_;
  LabelsRecord labels_;
  PartyRecord creditor_;
  std::optional<PartyRecord> debtor_;
  RowList rows_;
  std::string bill_;
  std::string date_;
  std::string period_;
  std::string rate_;
  std::string totalDuration_;
  std::string totalPrice_;
  std::optional<VatRecord> vat_;
  std::optional<std::string> paymentTerms_;
  size_t& at_;
};

// One issue of the details, with the labels it reads: {{Labels.Closed}}.
class SectionRecord final : public platform::TemplateRecord {
 public:
  // Does the costly work once, so that Get merely hands out finished texts. The body is cleaned
  // before it is converted, and the 3 shifts its headings below the section's h3 title: "# Setup"
  // becomes an h4. An issue without a closing time gets an empty text.
  SectionRecord(const Issue& issue, const Labels& labels)
      : issue_(issue),
        labels_(labels),
        shorthand_(issue.Shorthand()),
        closed_(issue.Closed ? fmtDateTime(*issue.Closed) : std::string()),
        description_(description::ToHTML(issue.CleanBody(), 3)) {}

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kLabels:
        return TemplateValue::Of(labels_);
      case kShorthand:
        return Text(shorthand_);
      case kTitle:
        return Text(issue_.Title);
      case kClosed:
        return Text(closed_);
      case kDescription:
        return Text(description_);
      default:
        return {};
    }
  }

 private:
  const Issue& issue_;
  LabelsRecord labels_;
  std::string shorthand_;
  std::string closed_;
  std::string description_;
};

}  // namespace

size_t SectionRoom(std::span<const Issue> issues) {
  size_t room = 0;
  for (const Issue& issue : issues) {
    // Half the body again is allowed for markup, and 256 bytes for the frame of the section: a
    // body of 1000 bytes with a title of 20 counts as 1776. It is an estimate for reserve, so a
    // wrong guess costs time or room but not correctness.
    room += issue.Body.size() + issue.Body.size() / 2 + issue.Title.size() + 256;
  }
  return room;
}

void AppendSection(std::string& out, const Issue& issue, const Labels& labels) {
  Compiled().Section.Render(SectionRecord(issue, labels), out);
}

platform::Result<Document> ToDocument(const Report& report, std::vector<std::string> sections) {
  const Labels& labels = report.Labels();
  // The payment part is made first because it is the step that can fail; nothing has been rendered
  // by then.
  auto bill = report.Bill.HTML(labels.Bill);
  if (!bill) return platform::wrap("template report: error calling HTML", bill.error());

  // Starts as npos, larger than any page, so that the check after rendering notices when no place
  // was marked.
  size_t at = std::string::npos;
  std::string page;
  // Room for about the head and the tail, a row of the table for each issue.
  size_t room = htmlTemplate.size() + style.size() + report.Bill.CSS().size() + bill->size();
  for (const Issue& issue : report.Issues) room += issue.Title.size() + 128;
  page.reserve(room);
  Compiled().Document.Render(ReportRecord(report, labels, *std::move(bill), at), page);
  if (at > page.size()) platform::Abort("template report: no place for the sections");
  Document document;
  // The tail must be copied out before resize cuts it off. What remains in page is the head, which
  // is then moved without another copy.
  document.Tail = page.substr(at);
  page.resize(at);
  document.Head = std::move(page);
  document.Sections = std::move(sections);
  return document;
}

platform::Result<std::string> ToHTML(const Report& report) {
  // No sections are passed in; they are rendered straight into html below, which saves a separate
  // string for them. A failed QR bill returns from here.
  auto document = HB_TRY(ToDocument(report, {}));
  // The sections go in place one after the other.
  std::string html;
  html.reserve(document.Head.size() + SectionRoom(report.Issues) + document.Tail.size());
  html += document.Head;
  for (const Issue& issue : report.Issues) AppendSection(html, issue, report.Labels());
  html += document.Tail;
  return html;
}

size_t Document::size() const {
  size_t n = Head.size() + Tail.size();
  // Adds up to the length of the joined document, so it can be known without joining the pieces.
  for (const std::string& section : Sections) n += section.size();
  return n;
}

// Callable on an expiring Document only, since it empties the strings it moves from. The list has
// two entries more than Sections, and empty pieces are kept: without sections it is Head and Tail.
std::vector<std::string> Document::Pieces() && {
  std::vector<std::string> pieces;
  pieces.reserve(Sections.size() + 2);
  pieces.push_back(std::move(Head));
  for (std::string& section : Sections) pieces.push_back(std::move(section));
  pieces.push_back(std::move(Tail));
  return pieces;
}

}  // namespace invoice
