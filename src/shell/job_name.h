// The job name: its check at start-up and the job kind.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Whether `name` may be used as a job name, i.e. as a file stem in the job
// folder. The job argument is checked as given, neither trimmed nor cut: 1
// to 50 characters, none of them '/', blank, '*', '?' or a control
// character (NUL, line break, tab, ...), not "." or "..", not starting with
// '-'.
bool isValidJobName(std::string_view name);

// ASCII control characters: below 32, and DEL.
bool isControlCharacter(char c);

// A name as a message shows it: control characters in caret notation (a line
// break as ^J, a tab as ^I), so that the message keeps its lines.
std::string shownJobName(std::string_view name);

// A molecule ("_QEV") job: five or more characters ending in _QEV, any case.
bool isMoleculeJob(std::string_view name);

}  // namespace shell
