#pragma once

// Generated issue descriptions shared by the benchmarks and the differential
// run, so that both render the same texts.
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace bench {

// A description of about 2 KB as issues are written: headings, prose with
// emphasis, links and code, a task list, a table and a code block. One in
// ten holds raw HTML as well, which takes it through the sanitizer.
inline std::string issueDescription(int n) {
  std::string md = "## Summary of issue " + std::to_string(n) + "\n\n";
  if (n % 10 == 0)
    md += "<details><summary>Log</summary>\n\nPress <kbd>F5</kbd>.\n\n</details>\n\n";
  md +=
      "The export of the \"monthly\" report failed when a customer had *no* open items. "
      "This change fixes the query and adds a check -- see the discussion in "
      "https://git.example.com/acme/shop/issues/" +
      std::to_string(n) +
      " and the [design notes](https://wiki.example.com/export).\n\n"
      "### Steps\n\n"
      "- [x] Reproduce the failure with an empty account\n"
      "- [x] Fix `ExportService.build()` for empty lists\n"
      "- [ ] Ask **support** to re-run the export for 1/2 of the affected customers\n"
      "- Update the changelog\n\n"
      "### Measurements\n\n"
      "| Case | Before | After |\n"
      "|:-----|-------:|------:|\n"
      "| empty account | 12.5 s | 0.4 s |\n"
      "| 1,000 items | 3.1 s | 2.9 s |\n"
      "| 50,000 items | 95 s | 61 s |\n\n"
      "```sql\n"
      "SELECT id, total FROM items\n"
      " WHERE account = $1 AND state <> 'closed'\n"
      " ORDER BY due_date;\n"
      "```\n\n"
      "> The customer's accountant noted that the totals didn't match... "
      "It turned out the rounding happened twice.\n\n"
      "Further notes: the old code path is kept behind a flag for one release, so that "
      "we can compare both results on production data. Nothing else changes for users; "
      "the report looks the same (c) and the numbers are now right.\n\n"
      "1. Deploy to staging\n"
      "2. Run the export for three test accounts\n"
      "3. Deploy to production on Tuesday\n\n"
      "Time spent on this issue was mostly analysis; the fix itself was small. "
      "Reviewed by Anna and Marco, merged on the 12/2025 release branch.\n\n"
      "## Background\n\n"
      "Exports run every night for all accounts and are mailed to the accountants in the "
      "morning. When an export fails, the whole batch stops, which is why a single empty "
      "account kept *every* customer from getting the report. The batch now logs the "
      "failure and goes on with the next account; the failed ones are listed in the "
      "morning summary, with a link to the job log.\n\n"
      "Open questions for the next release:\n\n"
      "- Should empty accounts get an empty report, or none at all?\n"
      "- Do we keep the old rounding for invoices issued before the fix?\n"
      "- Who tells the customers whose totals were wrong?\n"
      "- Can the summary mail link straight to the failed accounts in the admin view?\n\n"
      "See also #41 and #57 for the earlier reports of the same failure.\n";
  return md;
}

// About 2 KB of the Markdown people write in issue descriptions, after the
// info block: headings, a task list and a plain list, a table with aligned
// columns, a fenced code block, links, an autolink, a quote, emphasis, code
// spans and typography. One description in ten holds raw HTML as well (a
// details block with keyboard keys), which takes it through the sanitizer.
inline std::string documentDescription(int n) {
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

}  // namespace bench
