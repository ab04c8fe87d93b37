// The open and save file dialogs. The engine builds the call (title, filters, default
// extension), a responder or the view picks a name, and the engine then does what the
// platform's dialog does with it: adds the default extension, refuses a name the flags do
// not allow (as if the user had cancelled) and fills the caller's buffer.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/commdlg.h"
#include "platform/engine_internal.h"

namespace {

bool Exists(const std::string& path, bool directory) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return directory ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

std::vector<std::pair<std::string, std::string>> ParseFilters(const char* filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!filter) return pairs;
    while (*filter) {
        const std::string name = filter;
        filter += name.size() + 1;
        const std::string pattern = filter;
        pairs.emplace_back(name, pattern);
        if (pattern.empty()) break; // a name without a pattern ends the list
        filter += pattern.size() + 1;
    }
    return pairs;
}

bool Glob(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (p[1] == '*')
                ++p;
            for (const char* rest = n;; ++rest) {
                if (Glob(p + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*n) return false;
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) !=
                             std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return !*n;
}

BOOL Run(OPENFILENAME* ofn, bool save) {
    if (!ofn) return FALSE;
    using namespace engine::detail;
    Engine& e = State();
    engine::FileDialogCall call{save,
                                *ofn,
                                ofn->lpstrTitle ? ofn->lpstrTitle : "",
                                ParseFilters(ofn->lpstrFilter),
                                ofn->lpstrDefExt ? ofn->lpstrDefExt : "",
                                std::nullopt,
                                ""};
    if (e.fileDialogResponder) {
        engine::FileDialogResponder responder = e.fileDialogResponder;
        call.chosen = responder(call);
    } else if (e.view) {
        call.chosen = e.view->ShowFileDialog(call);
    } else {
        Unanswered(std::string("no responder for the ") + (save ? "save" : "open") +
                   " file dialog \"" + call.title + "\"");
    }
    if (call.chosen) {
        std::string& path = *call.chosen;
        // A name typed in double quotes is taken as it stands, without the default
        // extension, as the platform's own dialog does.
        const bool quoted = path.size() >= 2 && path.front() == '"' && path.back() == '"';
        if (quoted) path = path.substr(1, path.size() - 2);
        const size_t slash = path.find_last_of('/');
        const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        if (!quoted && !call.defaultExtension.empty() && nameAt < path.size() &&
            path.find('.', nameAt) == std::string::npos)
            path += "." + call.defaultExtension;
        const std::string dir =
            slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
        if (path.empty() || nameAt >= path.size())
            call.refused = "no file name";
        else if ((ofn->Flags & OFN_PATHMUSTEXIST) && !Exists(dir, true))
            call.refused = "the folder does not exist";
        else if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, false))
            call.refused = "the file does not exist";
        else if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile)
            call.refused = "the name does not fit the buffer";
        if (call.refused.empty()) {
            std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
            ofn->nFileOffset = static_cast<UINT>(nameAt);
            const size_t dot = path.find_last_of('.');
            ofn->nFileExtension = static_cast<UINT>(
                dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
            if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
                const std::string title = path.substr(nameAt);
                const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
                std::memcpy(ofn->lpstrFileTitle, title.data(), n);
                ofn->lpstrFileTitle[n] = '\0';
            }
        }
    }
    const bool accepted = call.chosen && call.refused.empty();
    State().fileDialogLog.push_back(std::move(call));
    return accepted ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return Run(ofn, false);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return Run(ofn, true);
}

bool FilterMatches(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    const std::string all = pattern;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string one = all.substr(start, end - start);
        while (!one.empty() && one.front() == ' ')
            one.erase(0, 1);
        while (!one.empty() && one.back() == ' ')
            one.pop_back();
        // "*.*" is every file, with or without a dot, as on the original platform.
        if (one == "*.*" || (!one.empty() && Glob(one.c_str(), name))) return true;
        start = end + 1;
    }
    return false;
}
