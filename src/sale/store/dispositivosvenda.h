// What the devices read of the running till: the printer layer the terminal's printer kind, the
// business date and the blank lines after a receipt; the card receipts' records the terminal and
// the operator, written by the sale's store of those rows on the local connection.
//
// The program's composition installs them over its environment; whoever installs them over
// another (a test's) takes them out again before that environment goes.
#pragma once

namespace corvane::sale {

class PostoCaixa;

// The devices read `posto` at each use (a change is seen at once).
void instalaFontesDispositivos(PostoCaixa &posto);
// The devices read nothing again: no printer, an empty terminal, no writer of the rows.
void retiraFontesDispositivos();

} // namespace corvane::sale
