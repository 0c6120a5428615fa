#pragma once

#include <QString>

class QProgressBar;

// The looks of a firmware table row's progress bar. The colour goes into a
// style sheet of the bar's own: the window's style sheet draws every chunk in
// its own colour and would hide a palette colour.
enum class UploadBarLook {
    Reset,    // "%p%", blue, value 0: at the start of an upload run
    Skipped,  // "Version Skipped", green
    Done,     // "Upload Successful", green
    Failed,   // "Upload Failed", red
};

void setUploadBarLook(QProgressBar* bar, UploadBarLook look);

// The format texts of the looks; the user's guide names them.
QString uploadBarText(UploadBarLook look);
