/*
 * Holds the stylesheet and the HTML page of the invoice as two constant texts. The page takes the
 * stylesheet in through its Style placeholder, and the print layout depends on both: selectors
 * count on the page's class names, on the order of the table's columns and on which article comes
 * first or last in its section. A change to the markup therefore needs a look at the selectors,
 * and the other way round.
 */
#include "pkg/invoice/report/template.hpp"

namespace invoice::report {

// Later rules refine earlier ones, so their order matters where selectors weigh the same;
// section.page.first-page outweighs .page and so cancels its forced break. The payment part's
// height is one variable because the space kept free after the table and the part itself must
// agree. Its side offsets of -2cm undo the margins of .first-page: on A4 the section is 210 - 40 =
// 170 mm wide, and the part spans 210 mm again. Only the second column, the title, may wrap in the
// issue rows.
const std::string_view style = R"css(
@page {
  size: A4;
  margin: 0;
  padding: 2cm;
}
@page :first {
  padding: 0;
}
@media print {
  .page,
  .page-break {
    break-after: page;
  }
}
.first-page {
  margin-left: 2cm;
  margin-right: 2cm;
}
body {
  margin: 0;
  font-family: sans-serif;
  font-size: 12pt;
  color: #333;
}
section {
  margin-bottom: 3em;
}
p {
  margin-top: 0.25em;
  margin-bottom: 0.5em;
}
header {
  display: flex;
  justify-content: space-between;
  margin-bottom: 40px;
}
header h2 {
  margin-top: 0;
}
h1 {
  margin: 0;
  font-size: 2em;
}
h2 {
  margin-top: 0.5em;
}
table {
  width: 100%;
  border-collapse: collapse;
  margin-bottom: 20px;
}
table,
th,
td {
  border: 1px solid #ccc;
}
th,
td {
  padding: 0.25em 0.5em;
  text-align: left;
}
th {
  background-color: #f2f2f2;
}
article {
  margin-bottom: 20px;
}
.issue-title {
  display: flex;
  justify-content: space-between;
  align-items: flex-end;
  margin-top: 2em;
  margin-bottom: 0.5em;
}
.issue-title h3,
.issue-title p {
  margin: 0;
}

/* Pages of the invoice itself. Those that continue a long table keep the
   full width, so that the table keeps its columns, and no bottom padding, so
   that the payment part reaches the paper's edge there as on page 1; the
   table keeps its distance from the foot itself. The details have pages of
   their own name; the change of name is the page break after the invoice. */
:root {
  --payment-part-height: 105mm;
}
.first-page {
  page: invoice;
}
@page invoice {
  padding: 2cm 0 0;
}
@page invoice:first {
  padding: 0;
}
body > section:not(.first-page) {
  page: details;
}
section.page.first-page :is(th, td):not(:nth-child(2)) {
  white-space: nowrap;
}
/* The sum once, below the last row, not on every page. */
section.page.first-page tfoot {
  display: table-row-group;
}
.issue-title {
  gap: 1em;
}
.issue-title p {
  white-space: nowrap;
}

/* The payment part stands whole at the foot of the page on which the table
   ends and never covers it. The space it needs is kept free after the table
   and moves to the next page when it does not fit there. The section then
   breaks to the details' pages, which stretches it to the end of that page,
   and the payment part is placed at the section's bottom. A second forced
   break would leave an empty page. */
section.page.first-page {
  position: relative;
  break-after: auto;
  margin-bottom: 0;
}
section.page.first-page > article:first-child {
  box-decoration-break: clone;
  padding-bottom: 2cm;
  margin-bottom: 0;
}
section.page.first-page > article:first-child::after {
  content: "";
  display: block;
  height: var(--payment-part-height);
  break-inside: avoid;
}
section.page.first-page::after {
  content: "";
  display: block;
  page: details;
}
section.page.first-page > article:last-child {
  bottom: 0;
  left: -2cm;
  right: -2cm;
  width: auto;
  height: var(--payment-part-height);
  margin: 0;
  break-inside: avoid;
}
)css";

// Placeholders in Mustache style: double braces escape their value, triple braces insert it as it
// is, so Style, InvoiceCSS, QRBill and Description must arrive as finished CSS or HTML. InvoiceCSS
// comes after Style and wins between equal selectors. QRBill has to end in an article that is a
// direct child of the section, as the stylesheet places the last one at the foot. Issues is walked
// twice, for the table rows and for the details, and the Client block disappears without a client.
const std::string_view htmlTemplate = R"html(<!doctype html>
<html lang="de">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Rechnung vom {{Date}}</title>
<style>{{{Style}}}</style>
<style>{{{InvoiceCSS}}}</style>
</head>
<body>
<header class="first-page" style="margin-top: 2cm">
<div class="company">
{{#Company}}
<h2>{{Name}}</h2>
<p>{{Street}} {{Number}}<br>{{ZIPCode}} {{Place}}<br>{{Contact}}</p>
{{/Company}}
</div>
<div class="invoice-info">
<p><b>Rechnung:</b> {{Reference}}<br><b>Datum:</b> {{Date}}<br></p>
</div>
</header>
{{#Client}}
<section class="client first-page">
<h2>Rechnung an:</h2>
<p>{{Name}}<br>{{Street}} {{Number}}<br>{{ZIPCode}} {{Place}}<br>{{Contact}}</p>
</section>
{{/Client}}
<section class="page first-page">
<article>
<table>
<thead>
<tr><th style="min-width: 3.5em">FID</th><th>Name</th><th>Aufwand</th><th style="min-width: 5.5em">Preis</th></tr>
</thead>
<tbody>
{{#Issues}}
<tr><td style="font-family: monospace">{{Shorthand}}</td><td>{{Title}}</td><td>{{Duration}}</td><td>{{Price}} CHF</td></tr>
{{/Issues}}
</tbody>
<tfoot>
<tr><th colspan="2" style="text-align: right">Summe:</th><td>{{TotalDuration}}</td><td>{{TotalPrice}}</td></tr>
</tfoot>
</table>
</article>
{{{QRBill}}}
</section>
<section>
<h2 style="margin-top: 0">Details zu den Features</h2>
{{#Issues}}
<article>
<div class="issue-title">
<h3><span style="font-family: monospace">{{Shorthand}}</span>: {{Title}}</h3>
<p>Fertiggestellt: {{Closed}}</p>
</div>
{{{Description}}}
</article>
{{/Issues}}
</section>
</body>
</html>
)html";

}  // namespace invoice::report
