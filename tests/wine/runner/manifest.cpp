/*
 * Checks an application manifest twice, once as a parsed XML tree and once as raw text, and
 * returns one line naming what is wrong, or "" when nothing is. The tree pass compares root,
 * identity, execution level and supportedOS entries with fixed expectations and matches elements
 * by namespace and local name. The text pass covers how trustInfo is written, which the parsed
 * tree no longer shows. Both passes run on a manifest that parses, so one result can carry both
 * complaints; XML that does not parse ends the check early.
 */
#include "manifest.h"

#include <algorithm>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <vector>

namespace {

// Matched as whole namespace URIs: an element with the right name under another of these URIs
// counts as missing, not as nearly right.
const char* const asm_v1 = "urn:schemas-microsoft-com:asm.v1";
const char* const asm_v3 = "urn:schemas-microsoft-com:asm.v3";
const char* const compatibility = "urn:schemas-microsoft-com:compatibility.v1";

// The supportedOS entries: Vista, 7, 8, 8.1, 10 and 11.
const std::vector<std::string> supported_os = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

// Compares the namespace's URI, not its prefix, so a prefixed element and one under a default
// namespace match alike. Text nodes, comments and elements without a namespace never match.
bool is(const xmlNode* n, const char* ns, const char* name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
           xmlStrEqual(n->ns->href, BAD_CAST ns) && xmlStrEqual(n->name, BAD_CAST name);
}

// An attribute without a namespace, as the manifest's are; "(none)" when it is missing.
std::string attribute(const xmlNode* n, const char* name) {
    xmlChar* value = xmlGetNoNsProp(n, BAD_CAST name);
    if (value == nullptr)
        return "(none)";
    std::string s = reinterpret_cast<const char*>(value);
    // xmlGetNoNsProp hands over an allocated string, so it is copied into s first and then
    // released with xmlFree.
    xmlFree(value);
    return s;
}

// Renders the attributes for a failure message, such as {level=asInvoker, uiAccess=false}. The
// size test is against 1 because the opening brace is already there.
std::string attributes(const xmlNode* n) {
    std::string s = "{";
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (s.size() > 1)
            s += ", ";
        s += std::string(reinterpret_cast<const char*>(a->name)) + "=" +
             attribute(n, reinterpret_cast<const char*>(a->name));
    }
    return s + "}";
}

// Looks one level down only, so tree_problem can insist on an element's exact place by chaining
// calls.
std::vector<const xmlNode*> children(const xmlNode* n, const char* ns, const char* name) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* c = n->children; c != nullptr; c = c->next)
        if (is(c, ns, name))
            found.push_back(c);
    return found;
}

// Tests n itself and then its whole subtree, appending matches to found in document order.
void descendants(const xmlNode* n, const char* ns, const char* name,
                 std::vector<const xmlNode*>& found) {
    if (is(n, ns, name))
        found.push_back(n);
    for (const xmlNode* c = n->children; c != nullptr; c = c->next)
        descendants(c, ns, name, found);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts)
        s += (s.empty() ? "" : "; ") + p;
    return s;
}

// Collects all problems instead of stopping at the first. The root is read without a null test: a
// document that parsed has a root element.
std::string tree_problem(const xmlNode* root, const std::string& version) {
    std::vector<std::string> problems;
    if (!is(root, asm_v1, "assembly") || attribute(root, "manifestVersion") != "1.0")
        problems.push_back("root " + std::string(reinterpret_cast<const char*>(root->name)) + " " +
                           attributes(root));
    std::vector<const xmlNode*> identity = children(root, asm_v1, "assemblyIdentity");
    // Only an identity directly under the root is considered, and of several the first is judged.
    // The empty test must come first, as identity[0] is read after it.
    if (identity.empty() || attribute(identity[0], "type") != "win32" ||
        attribute(identity[0], "version") != version ||
        attribute(identity[0], "processorArchitecture") != "x86")
        problems.push_back("assemblyIdentity " +
                           (identity.empty() ? std::string("missing") : attributes(identity[0])));

    std::vector<const xmlNode*> levels;
    for (const xmlNode* trust : children(root, asm_v3, "trustInfo"))
        for (const xmlNode* security : children(trust, asm_v3, "security"))
            for (const xmlNode* privileges : children(security, asm_v3, "requestedPrivileges"))
                for (const xmlNode* level : children(privileges, asm_v3, "requestedExecutionLevel"))
                    levels.push_back(level);
    // Exactly one level is accepted; the size test also guards levels[0]. Two entries fail even if
    // both say asInvoker, and the message then shows both.
    if (levels.size() != 1 || attribute(levels[0], "level") != "asInvoker" ||
        attribute(levels[0], "uiAccess") != "false") {
        std::string found;
        for (const xmlNode* l : levels)
            found += attributes(l);
        problems.push_back("requestedExecutionLevel [" + found + "]");
    }

    std::vector<const xmlNode*> os;
    descendants(root, compatibility, "supportedOS", os);
    std::vector<std::string> ids;
    for (const xmlNode* n : os)
        ids.push_back(attribute(n, "Id"));
    // Both lists are sorted before comparing, so the order in the manifest is free, but a missing,
    // additional or repeated Id makes the lists differ. The Ids are compared as text, letter case
    // included.
    std::vector<std::string> want = supported_os;
    std::sort(ids.begin(), ids.end());
    std::sort(want.begin(), want.end());
    if (ids != want) {
        std::string found;
        for (const auto& id : ids)
            found += (found.empty() ? "" : ", ") + id;
        problems.push_back("supportedOS [" + found + "]");
    }
    return joined(problems);
}

// XP SP2's parser crashes on an element declaring its namespace twice; SP3's refuses a
// trustInfo without one.
std::string trust_info_problem(const std::string& manifest) {
    std::vector<std::string> opening;
    for (size_t at = manifest.find("<trustInfo"); at != std::string::npos;
         at = manifest.find("<trustInfo", at)) {
        size_t end = manifest.find('>', at);
        if (end == std::string::npos)
            break;
        opening.push_back(manifest.substr(at, end + 1 - at));
        at = end + 1;
    }
    size_t declared = 0;
    // Counts "xmlns" inside the single opening tag, stepping 5 characters past each hit. A tag
    // <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"> gives 1; a further xmlns:x="..." in it
    // would give 2 and be reported.
    if (opening.size() == 1)
        for (size_t at = opening[0].find("xmlns"); at != std::string::npos;
             at = opening[0].find("xmlns", at + 5))
            ++declared;
    if (opening.size() == 1 && declared == 1)
        return "";
    std::string found;
    for (const auto& o : opening)
        found += (found.empty() ? "" : ", ") + o;
    return "trustInfo opened as [" + found + "]";
}

} // namespace

std::string manifest_problem(const std::string& manifest, const std::string& version) {
    xmlDoc* doc = xmlReadMemory(manifest.data(), static_cast<int>(manifest.size()), "manifest.xml",
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        // NOERROR only keeps libxml2 from printing; the error is still recorded and fetched here.
        // Its text ends in a newline, which is cut off below.
        const xmlError* e = xmlGetLastError();
        std::string message = e != nullptr && e->message != nullptr ? e->message : "(no message)";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        return "not well-formed XML: " + message;
    }
    std::vector<std::string> problems;
    std::string tree = tree_problem(xmlDocGetRootElement(doc), version);
    // The tree can go now, since tree_problem returned a string of its own that holds no pointers
    // into the document.
    xmlFreeDoc(doc);
    if (!tree.empty())
        problems.push_back(tree);
    std::string trust = trust_info_problem(manifest);
    if (!trust.empty())
        problems.push_back(trust);
    return joined(problems);
}
