#include "name-byte-limit.h"

namespace namelimit {

namespace {

// Code units of the character that ends right before `at` (a surrogate pair
// counts as one character).
int characterBefore(const QString& text, int at)
{
    if (at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate())
        return 2;
    return 1;
}

} // namespace

int utf8Length(const QString& text)
{
    return int(text.toUtf8().size());
}

QString fitted(const QString& text, int* cursor, int maxBytes)
{
    QString out = text;
    int at = qBound(0, *cursor, int(out.size()));
    while (!out.isEmpty() && utf8Length(out) > maxBytes) {
        const int end = at > 0 ? at : int(out.size());
        const int n = characterBefore(out, end);
        out.remove(end - n, n);
        if (at > 0)
            at -= n;
    }
    *cursor = at;
    return out;
}

} // namespace namelimit

NameByteLimit::NameByteLimit(int maxBytes, QObject* parent)
    : QValidator(parent), maxBytes(maxBytes), ceiling(maxBytes)
{
}

void NameByteLimit::openWith(const QString& text)
{
    ceiling = qMax(maxBytes, namelimit::utf8Length(text));
}

QValidator::State NameByteLimit::validate(QString& input, int& pos) const
{
    // The line edit takes the shortened text in place of the one offered.
    input = namelimit::fitted(input, &pos, ceiling);
    ceiling = qMax(maxBytes, qMin(ceiling, namelimit::utf8Length(input)));
    return Acceptable;
}

void NameByteLimit::fixup(QString& input) const
{
    int end = int(input.size());
    input = namelimit::fitted(input, &end, ceiling);
}
