#include "pkg/invoice/report/qrbill/html.hpp"

#include "pkg/invoice/report/qrbill/invoice.hpp"
#include "pkg/invoice/report/qrbill/rules.hpp"
#include "platform/htmltemplate.hpp"

namespace invoice::report::qrbill {

// Every rule is scoped by the root class so that it touches nothing else in the document.
const std::string_view style = R"css(
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 {
  position: absolute;
  bottom: 0;
  left: 0;
  width: 100%;
  display: grid;
  grid-template-columns: 240px 1px 1fr;
  grid-template-rows: 1px 1fr;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .separator-h {
  grid-row: 1;
  grid-column: 1 / span 3;
  border-top: 1px solid black;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .separator-h svg {
  transform: rotate(-90deg);
  margin-top: -52px;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .separator-v {
  grid-row: 2;
  grid-column: 2;
  border-right: 1px solid black;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .separator-v svg {
  margin-left: -32px;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .receiver {
  grid-row: 2;
  grid-column: 1;
  font-size: 12pt;
  padding: 1em;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .receiver h2 {
  margin: 0;
  margin-bottom: 0.5em;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .receiver h4 {
  margin-bottom: 0.1em;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer {
  grid-row: 2;
  grid-column: 3;
  display: grid;
  grid-template-columns: 250px 1fr;
  grid-template-rows: 2em 1fr;
  padding: 1em;
  gap: 1em;
  width: 100%;
  /* the padding stays inside the column, or the page would overflow and print shrunk */
  box-sizing: border-box;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer h2 {
  grid-row: 1;
  grid-column: 1 / 2;
  margin: 0;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer h4 {
  margin-bottom: 0.1em;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer .qr-code {
  grid-row: 2;
  grid-column: 1;
  display: flex;
  flex-direction: column;
  justify-content: space-between;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-img {
  position: relative;
  width: 100%;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-img img {
  width: 100%;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-img svg {
  position: absolute;
  top: 50%;
  left: 50%;
  transform: translate(-50%, -50%);
  z-index: 1;
  width: 40px;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-info {
  display: grid;
  grid-template-columns: 1fr 1fr;
  grid-template-rows: 1fr 1fr;
  place-items: center;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-info p,
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .qr-section-info h4 {
  margin: 0;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer .payment-details {
  grid-row: 2;
  grid-column: 2;
  font-size: 0.9rem;
  line-height: 1.4;
}
/* headings close over their values, so that four blocks (with the additional
   information of a notification) fit the part's height */
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer .payment-details h4 {
  margin-top: 0.6em;
}
.c6ee15365-8f47-4dab-8bee-2a56a7916c57 .payer .payment-details p {
  margin-top: 0;
}
)css";

const std::string_view chCross =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128" shape-rendering="crispEdges">
<rect width="128" height="128" fill="#000"/>
<rect x="53" y="27" width="22" height="74" fill="#fff"/>
<rect x="27" y="53" width="74" height="22" fill="#fff"/>
<rect x="2" y="2" width="124" height="124" fill="none" stroke="#fff" stroke-width="4"/>
</svg>)svg";

const std::string_view scissors =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="106.131" viewBox="0 0 16.933333 28.080496">
<text x="8.466667" y="14.040248" transform="rotate(90 8.466667 14.040248)" font-family="ZapfDingbatsITC" font-size="16" text-anchor="middle" dominant-baseline="central">&#x2702;</text>
</svg>)svg";

// The creditor, reference and debtor blocks, shared by the receipt and the
// payment part; only the receipt (IsReceipt) carries the heading, only the
// payment part the additional information.
const std::string_view paymentDetails = R"html(<div class="payment-details">
<div>
{{#IsReceipt}}<h2>Empfangsschein</h2>
{{/IsReceipt}}<h4 style="margin-top: 0">Konto / Zahlbar an</h4>
<p>{{ReceiverIBAN}}<br>{{ReceiverName}}<br>{{ReceiverStreet}} {{ReceiverNumber}}<br>{{ReceiverZIPCode}} {{ReceiverPlace}}</p>
</div>
<div>
<h4>Referenz</h4>
<p>{{Reference}}</p>
</div>
{{^IsReceipt}}{{#AdditionalInfo}}<div>
<h4>Zusätzliche Informationen</h4>
<p>{{AdditionalInfo}}</p>
</div>
{{/AdditionalInfo}}{{/IsReceipt}}<div>
<h4>Zahlbar durch</h4>
<p>{{PayeeName}}<br>{{PayeeStreet}} {{PayeeNumber}}<br>{{PayeeZIPCode}} {{PayeePlace}}</p>
</div>
</div>
)html";

const std::string_view htmlTemplate = R"html(<article class="c6ee15365-8f47-4dab-8bee-2a56a7916c57">
<div class="separator-h">{{{Scissors}}}</div>
<div class="receiver">
{{#Receipt}}{{> paymentDetails}}{{/Receipt}}</div>
<div class="separator-v">{{{Scissors}}}</div>
<div class="payer">
<h2>Zahlteil</h2>
<div class="qr-code">
<div class="qr-section-img"><img src="{{{QR}}}">{{{Cross}}}</div>
<div class="qr-section-info">
<h4>Währung</h4>
<h4>Betrag</h4>
<p>CHF</p>
<p>{{Amount}}</p>
</div>
</div>
{{> paymentDetails}}</div>
</article>
)html";

std::string_view Invoice::CSS() const { return style; }

platform::Result<std::string> Invoice::HTML() const {
  auto qr = GetQR();
  if (!qr) return platform::wrap("template invoice: error calling GetQR", qr.error());
  platform::TemplateData data;
  data.set("ReceiverIBAN", GroupIBAN(ReceiverIBAN));
  data.set("ReceiverName", ReceiverName);
  data.set("ReceiverStreet", ReceiverStreet);
  data.set("ReceiverNumber", ReceiverNumber);
  data.set("ReceiverZIPCode", ReceiverZIPCode);
  data.set("ReceiverPlace", ReceiverPlace);
  data.set("PayeeName", PayeeName);
  data.set("PayeeStreet", PayeeStreet);
  data.set("PayeeNumber", PayeeNumber);
  data.set("PayeeZIPCode", PayeeZIPCode);
  data.set("PayeePlace", PayeePlace);
  data.set("Reference", Reference);
  data.set("Amount", Amount);
  if (!AdditionalInfo.empty()) data.set("AdditionalInfo", AdditionalInfo);
  data.set("QR", *std::move(qr));
  data.set("Cross", std::string(chCross));
  data.set("Scissors", std::string(scissors));
  data.set("paymentDetails", std::string(paymentDetails));
  data.set("Receipt", platform::TemplateData("IsReceipt", true));
  return platform::RenderHTML("invoice", htmlTemplate, data);
}

}  // namespace invoice::report::qrbill
