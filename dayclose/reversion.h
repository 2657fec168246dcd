#pragma once
// The reversal of the last day close of the active company, apart from its window. In one
// transaction of the main database the close's processed parts go back to tMovtos, its profit
// and match rows and its system rows of the next day are deleted, its processed marks cleared,
// its local position removed and the close dates put back: exactly the state before that close.
// The close history says which dates and rows those were; a close made before the history is
// reverted the old way (the next day's system rows by their marks, the previous close date
// estimated from the calendar).
//
// The central position, the rate download and the journal counter's notice run after the commit.

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace ReversionCierre {

// Whether the close of `dia` processed any part.
bool HayOperaciones(TdmMain &dm, const QDate &dia);

struct Avance
{
    std::function<void(const QString &)> espera;
};

// Reverts the close of `dia` (the last close). A database error is let through (DbError) after
// everything was rolled back and the company's dates in memory were left as they were.
void Revierte(TdmMain &dm, const QDate &dia, const Avance &avance = {});

} // namespace ReversionCierre
