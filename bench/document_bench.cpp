#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "pkg/invoice/report/html.hpp"

namespace {

using namespace std::chrono_literals;
using namespace invoice;

// About 2 KB of the Markdown people write in issue descriptions, after the
// info block: headings, a task list and a plain list, a table with aligned
// columns, a fenced code block, links, an autolink, a quote, emphasis, code
// spans and typography. One description in ten holds raw HTML as well (a
// details block with keyboard keys), which takes it through the sanitizer.
std::string description(int n) {
  const std::string_view raw = n % 10 == 0 ? R"(<details><summary>Protokoll</summary>

Mit <kbd>Ctrl</kbd>+<kbd>R</kbd> neu laden.

</details>

)"
                                           : "";
  return fmt::format(R"md(```info
duration: 1h 30min
```
# Anmeldung mit Passkeys (#{0})

Die Anmeldung soll neben dem Passwort auch **Passkeys** unterstützen, wie im
[Konzept](https://wiki.example.ch/auth/passkeys) beschrieben. Betroffen sind
die Seiten `/login` und `/settings/security`.

## Umsetzung

- [x] WebAuthn-Registrierung im Profil
- [x] Anmeldung mit einem gespeicherten Passkey
- [ ] Wiederherstellung, wenn alle Geräte verloren sind
- Hinweise für "ältere" Browser -- siehe Tabelle

| Browser | Version | Status |
|:--------|--------:|:------:|
| Firefox | 122 | ok |
| Chrome | 120 | ok |
| Safari | 17.2 | teilweise |

{2}
```go
func (s *Server) finishLogin(w http.ResponseWriter, r *http.Request) {{
	cred, err := s.webauthn.FinishLogin(user, session, r)
	if err != nil {{
		http.Error(w, err.Error(), http.StatusBadRequest)
		return
	}}
}}
```

### Tests

1. Registrierung auf einem zweiten Gerät
2. Anmeldung ohne Passwort ... und danach Abmeldung
3. Fehlerfall: abgelaufene Challenge (nach 5 Minuten)

> Achtung: Die Challenge darf *nicht* wiederverwendet werden, sonst ist ein
> Replay möglich. Details unter <https://www.w3.org/TR/webauthn-3/>.

## Migration (Stand: Sprint 14)

Bestehende Konten behalten ihr Passwort. Beim nächsten Login erscheint ein
Hinweis mit der Frage, ob ein Passkey angelegt werden soll; wer ablehnt, wird
frühestens nach 30 Tagen wieder gefragt. Die Einstellung liegt in der Tabelle
`user_settings` (Spalte `passkey_prompt_after`), siehe ~~Entwurf~~ Migration
`0042_passkeys.sql`.

* Administratoren sehen in der Übersicht, wer schon Passkeys nutzt
* Der Export (CSV) enthält neu die Spalte *Anmeldeart*
* Protokoll: jede Anmeldung mit Zeitpunkt, Gerät und Ergebnis
* Sperre nach fünf Fehlversuchen innerhalb von zehn Minuten, mit Hinweis per
  Mail an die hinterlegte Adresse und einem Link zum Entsperren

Aufwand wie geschätzt; die Migration der bestehenden Konten folgt in #{1}.
Offene Punkte: Texte für die Hilfe, Übersetzung ins Französische, Rückmeldung
von der Buchhaltung zur Abrechnung der Stunden 1/2 und 3/4.
)md",
                     n, n + 1, raw);
}

void BM_Document(benchmark::State& state) {
  model::Entity company;
  company.Name = "Muster Software GmbH";
  company.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  company.IBAN = "CH93 0076 2011 6238 5295 7";
  model::Entity client;
  client.Name = "Beispiel AG";
  client.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};

  std::vector<issue::Issue> issues(static_cast<size_t>(state.range(0)));
  size_t markdown = 0;
  for (int i = 0; i < state.range(0); ++i) {
    auto& is = issues[static_cast<size_t>(i)];
    is.Index = i + 1;
    is.Title = fmt::format("Anmeldung mit Passkeys, Teil {}", i + 1);
    is.Body = description(i + 1);
    is.Duration = 90min;
    is.Closed = platform::Now();
    is.Repository = gitea::Repository{"acme-web"};
    markdown += is.Body.size();
  }
  const auto made = report::New(std::move(issues), company, &client, 120);
  if (!made) {
    state.SkipWithError(made.error().message.c_str());
    return;
  }
  const auto& report = *made;

  size_t bytes = 0;
  for (auto _ : state) {
    auto html = report::ToHTML(report);
    if (!html) state.SkipWithError(html.error().message.c_str());
    bytes = html ? html->size() : 0;
    benchmark::DoNotOptimize(html);
  }
  state.counters["markdown_kb"] = static_cast<double>(markdown) / 1024;
  state.counters["html_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_Document)->Arg(1000)->Unit(benchmark::kMillisecond);

// Parts of the document on their own: the description without its info
// block, and the QR bill.
void BM_CleanBody(benchmark::State& state) {
  issue::Issue is;
  is.Body = description(1);
  for (auto _ : state) benchmark::DoNotOptimize(is.CleanBody());
}
BENCHMARK(BM_CleanBody)->Unit(benchmark::kMicrosecond);

void BM_QRBill(benchmark::State& state) {
  model::Entity company;
  company.Name = "Muster Software GmbH";
  company.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  company.IBAN = "CH93 0076 2011 6238 5295 7";
  const auto report = report::New({}, company, &company, 120);
  if (!report) {
    state.SkipWithError(report.error().message.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(report->Invoice.HTML());
}
BENCHMARK(BM_QRBill)->Unit(benchmark::kMillisecond);

}  // namespace
