#pragma once

#include <QString>
#include <QValidator>

// A fixture keeps its names in Art-Net fields that count bytes, not
// characters: the name editors take at most so many bytes of UTF-8, and only
// whole characters.
namespace namelimit {

// Bytes of the text's UTF-8 form.
int utf8Length(const QString& text);

// `text` with whole characters taken away right before `*cursor` (what was
// just typed or pasted there) until its UTF-8 form takes at most `maxBytes`
// bytes; `*cursor` moves back with them. Should that not do, characters go
// from the end.
QString fitted(const QString& text, int* cursor, int maxBytes);

} // namespace namelimit

// Keeps a line edit's text within a number of UTF-8 bytes: of a keystroke or
// a paste, what does not fit is dropped, as a line edit's maximum length drops
// what does not fit.
class NameByteLimit : public QValidator {
    Q_OBJECT
public:
    NameByteLimit(int maxBytes, QObject* parent);

    // The editor opens on this name. A fixture's name may take more bytes as
    // UTF-8 than the limit (Latin-1 letters take two): it opens whole, so that
    // confirming it unchanged sends it back as it is, and can then only get
    // shorter until it is within the limit.
    void openWith(const QString& text);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int maxBytes;
    // What the text may take now: the limit, or the length of an over-long
    // name as far as it has been shortened.
    mutable int ceiling;
};
