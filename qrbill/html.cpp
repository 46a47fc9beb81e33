/*
 * Renders a bill's payment part as HTML from one compiled template. Bill::HTML first lays every
 * text out in lines, then hands them over in nested records, from which the template fetches
 * values by an index of Name; a record answers an index it does not hold with an empty
 * TemplateValue. The records keep views, references and pointers to the bill, the labels and
 * locals of Bill::HTML, so all of these must stay alive and unchanged until Render returns.
 */
#include "qrbill/html.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "platform/htmltemplate.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/rules.hpp"
#include "qrbill/slip.hpp"

namespace qrbill {

namespace {

using platform::TemplateValue;

// The names the payment part's template and its partial read, by their index
// in kNames.
enum Name : size_t {
  kLabels,
  kReceipt,
  kPaymentPart,
  kAccount,
  kReference,
  kAdditionalInformation,
  kPayableBy,
  kPayableByNameAddress,
  kCurrency,
  kAmount,
  kAcceptancePoint,
  kQR,
  kCross,
  kScissors,
  kValueSize,
  kIBAN,
  kCreditor,
  kAdditionalInfo,
  kDebtor,
  kLines,
  // Must stay last: its value is the number of names above and sizes kNames.
  kNameCount
};

// Filled by index, not as a plain list, so reordering the enum cannot shift a name to another
// index. A new enumerator needs its line here as well, or its name stays an empty string.
constexpr auto kNames = [] {
  std::array<std::string_view, kNameCount> n{};
  n[kLabels] = "Labels";
  n[kReceipt] = "Receipt";
  n[kPaymentPart] = "PaymentPart";
  n[kAccount] = "Account";
  n[kReference] = "Reference";
  n[kAdditionalInformation] = "AdditionalInformation";
  n[kPayableBy] = "PayableBy";
  n[kPayableByNameAddress] = "PayableByNameAddress";
  n[kCurrency] = "Currency";
  n[kAmount] = "Amount";
  n[kAcceptancePoint] = "AcceptancePoint";
  n[kQR] = "QR";
  n[kCross] = "Cross";
  n[kScissors] = "Scissors";
  n[kValueSize] = "ValueSize";
  n[kIBAN] = "IBAN";
  n[kCreditor] = "Creditor";
  n[kAdditionalInfo] = "AdditionalInfo";
  n[kDebtor] = "Debtor";
  n[kLines] = "Lines";
  return n;
}();

// Compiles the template on the first call only. The initialization of a local static runs once
// even when several threads arrive together, and later calls return the same object.
const platform::Template& Compiled() {
  static const platform::Template compiled = [] {
    const std::array<platform::Template::Partial, 1> partials = {
        {{.Name = "information", .Text = kPaymentDetails}}};
    return platform::BuiltInTemplate("invoice", htmlTemplate, kNames, partials);
  }();
  return compiled;
}

TemplateValue Text(std::string_view text) { return TemplateValue::Text(text); }

// The labels as the template reads them: {{Labels.Receipt}}.
class LabelsRecord final : public platform::TemplateRecord {
 public:
  // Keeps a reference, not a copy: the labels must outlive this record.
  explicit LabelsRecord(const Labels& labels) : l_(labels) {}

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kReceipt:
        return Text(l_.Receipt);
      case kPaymentPart:
        return Text(l_.PaymentPart);
      case kAccount:
        return Text(l_.Account);
      case kReference:
        return Text(l_.Reference);
      case kAdditionalInformation:
        return Text(l_.AdditionalInformation);
      case kPayableBy:
        return Text(l_.PayableBy);
      case kPayableByNameAddress:
        return Text(l_.PayableByNameAddress);
      case kCurrency:
        return Text(l_.Currency);
      case kAmount:
        return Text(l_.Amount);
      case kAcceptancePoint:
        return Text(l_.AcceptancePoint);
      default:
        return {};
    }
  }

 private:
  const Labels& l_;
};

// A block of lines that a section renders once: {{#Debtor}}...{{#Lines}}.
class Block final : public platform::TemplateRecord {
 public:
  // The order of the members matters: lines_ is declared first, so it already holds the moved
  // lines when list_ is built from it.
  explicit Block(std::vector<std::string> lines) : lines_(std::move(lines)), list_(lines_) {}
  // Deleting the copies also leaves the class without implicit moves, so a Block stays where it
  // was built. Information therefore creates its optional blocks in place with emplace.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  TemplateValue Get(size_t name) const override {
    return name == kLines ? TemplateValue::Of(list_) : TemplateValue();
  }

 private:
  std::vector<std::string> lines_;
  platform::TextList list_;
};

// One column of information, the receipt's or the payment part's: account and
// creditor, reference, additional information and debtor, each laid out in
// lines beforehand.
struct Information final : platform::TemplateRecord {
  // The creditor's lines are moved in and owned here, while iban and reference are kept as views
  // of the caller's strings.
  Information(std::string_view iban, std::vector<std::string> creditor, std::string_view reference)
      : IBAN(iban), Creditor(std::move(creditor)), Reference(reference) {}
  Information(const Information&) = delete;
  Information& operator=(const Information&) = delete;

  std::string_view IBAN;
  const std::vector<std::string> Creditor;
  std::string_view Reference;
  // Unset when the column prints at the largest size; the opening tag then carries no style
  // attribute.
  std::optional<std::string> ValueSize;
  std::optional<Block> AdditionalInfo;
  std::optional<Block> Debtor;

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kValueSize:
        return ValueSize ? Text(*ValueSize) : TemplateValue();
      case kIBAN:
        return Text(IBAN);
      case kCreditor:
        return TemplateValue::Of(creditorList_);
      case kReference:
        return Text(Reference);
      case kAdditionalInfo:
        return AdditionalInfo ? TemplateValue::Of(*AdditionalInfo) : TemplateValue();
      case kDebtor:
        return Debtor ? TemplateValue::Of(*Debtor) : TemplateValue();
      default:
        return {};
    }
  }

 private:
  // Reads Creditor, so it must be declared after it: members are initialized in the order of their
  // declaration.
  platform::TextList creditorList_{Creditor};
};

// The whole payment part.
struct Slip final : platform::TemplateRecord {
  // Receipt, PaymentPart and Labels start as null and Get dereferences them unchecked, so all
  // three must be set before rendering.
  const Information* Receipt = nullptr;
  const Information* PaymentPart = nullptr;
  std::string_view Currency;
  std::string Amount;
  std::string QR;
  const LabelsRecord* Labels = nullptr;

  TemplateValue Get(size_t name) const override {
    switch (name) {
      case kReceipt:
        return TemplateValue::Of(*Receipt);
      case kPaymentPart:
        return TemplateValue::Of(*PaymentPart);
      case kCurrency:
        return Text(Currency);
      case kAmount:
        return Text(Amount);
      case kQR:
        return Text(QR);
      case kLabels:
        return TemplateValue::Of(*Labels);
      case kCross:
        return Text(chCross);
      case kScissors:
        return Text(scissors);
      default:
        return {};
    }
  }
};

// The receipt's lines: 8 points, each address line on one line, shortened
// when it does not fit.
std::vector<std::string> ReceiptLines(const Party& party) {
  std::vector<std::string> lines = AddressLines(party);
  // Shortens in place, so the receipt has exactly as many lines as the address, whatever their
  // length.
  for (auto& line : lines) line = Shorten(line, kReceiptValueSize, kReceiptColumnWidth);
  return lines;
}

// The payment part's lines at the value size, wrapped when even the smallest
// size leaves a line too long.
std::vector<std::string> PaymentPartLines(const std::vector<std::string>& lines, double size) {
  // One input line may become several here, in their order; no text is shortened as on the
  // receipt.
  std::vector<std::string> wrapped;
  for (const auto& line : lines) {
    for (auto& part : Wrap(line, size, kInformationColumnWidth)) wrapped.push_back(std::move(part));
  }
  return wrapped;
}

}  // namespace

std::string_view Bill::CSS() const { return style; }

platform::Result<std::string> Bill::HTML(const Labels& labels) const {
  // Fetched first, so that a bill whose code cannot be made returns its error before any layout is
  // done.
  auto qr = GetQR();
  if (!qr) return platform::wrap("template invoice: error calling GetQR", qr.error());
  const std::string iban = GroupIBAN(Creditor.IBAN);
  const std::vector<std::string> creditor = AddressLines(Creditor);
  const std::vector<std::string> debtor = AddressLines(Debtor);
  // An empty message becomes no line at all rather than one empty line, which lets the test below
  // leave the whole block out.
  const std::vector<std::string> message =
      AdditionalInfo.empty() ? std::vector<std::string>{} : std::vector{AdditionalInfo};

  // The receipt gets neither a ValueSize nor an AdditionalInfo: its size is fixed, and the message
  // stands on the payment part only.
  Information receipt(iban, ReceiptLines(Creditor), Reference);
  if (!noDebtor()) receipt.Debtor.emplace(ReceiptLines(Debtor));

  // One value size for the whole information column, chosen before the
  // converter lays it out: the same text always prints the same way.
  std::vector<std::string> all = {iban, Reference};
  all.insert(all.end(), creditor.begin(), creditor.end());
  all.insert(all.end(), debtor.begin(), debtor.end());
  all.insert(all.end(), message.begin(), message.end());
  // Measured over the unwrapped lines of every value in the column, so a single long line sets the
  // size for all of them.
  const double size = ValueSize(all, kInformationColumnWidth);
  Information paymentPart(iban, PaymentPartLines(creditor, size), Reference);
  // A size of 9.5 gives "9.5pt" and 8 gives "8pt"; the largest size is left to the style sheet.
  if (size != kLargestValueSize) paymentPart.ValueSize = fmt::format("{}pt", size);
  if (!message.empty()) paymentPart.AdditionalInfo.emplace(PaymentPartLines(message, size));
  if (!noDebtor()) paymentPart.Debtor.emplace(PaymentPartLines(debtor, size));

  const LabelsRecord labelsRecord(labels);
  Slip slip;
  slip.Receipt = &receipt;
  slip.PaymentPart = &paymentPart;
  slip.Currency = Currency;
  slip.Amount = GroupAmount(Amount);
  // Moves the data URL out of the result instead of copying it; qr must not be read after this.
  slip.QR = *std::move(qr);
  slip.Labels = &labelsRecord;
  std::string out;
  Compiled().Render(slip, out);
  return out;
}

}  // namespace qrbill
