#include <cstdio>
#include <string>

#include "vst3/vst3_identity.h"

// Writes the bundle's Contents/Resources/moduleinfo.json from the class's own identity:
//   talvir-vst3-moduleinfo <path of moduleinfo.json>
namespace {

// The sub-categories as a JSON array of texts.
std::string subCategoryList(const char* text) {
    std::string list;
    std::string item;
    for (const char* c = text;; ++c) {
        if (*c == '|' || *c == '\0') {
            list += (list.empty() ? "\"" : ", \"") + item + "\"";
            item.clear();
            if (*c == '\0') {
                break;
            }
        } else {
            item += *c;
        }
    }
    return "[" + list + "]";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvir-vst3-moduleinfo <moduleinfo.json>\n");
        return 2;
    }
    const SVst3Identity& identity = vst3Identity();
    char classId[33];
    vst3ClassIdText(classId);
    std::FILE* file = std::fopen(argv[1], "w");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(file,
                 "{\n"
                 "  \"Name\": \"%s\",\n"
                 "  \"Version\": \"%s\",\n"
                 "  \"Factory Info\": {\n"
                 "    \"Vendor\": \"%s\",\n"
                 "    \"URL\": \"\",\n"
                 "    \"E-Mail\": \"\",\n"
                 "    \"Flags\": {\n"
                 "      \"Unicode\": true,\n"
                 "      \"Classes Discardable\": false,\n"
                 "      \"Component Non Discardable\": false\n"
                 "    }\n"
                 "  },\n"
                 "  \"Compatibility\": [],\n"
                 "  \"Classes\": [\n"
                 "    {\n"
                 "      \"CID\": \"%s\",\n"
                 "      \"Category\": \"%s\",\n"
                 "      \"Name\": \"%s\",\n"
                 "      \"Vendor\": \"%s\",\n"
                 "      \"Version\": \"%s\",\n"
                 "      \"SDKVersion\": \"%s\",\n"
                 "      \"Sub Categories\": %s,\n"
                 "      \"Class Flags\": 0,\n"
                 "      \"Cardinality\": 2147483647,\n"
                 "      \"Snapshots\": []\n"
                 "    }\n"
                 "  ]\n"
                 "}\n",
                 identity.name, identity.version, identity.vendor, classId, identity.category,
                 identity.name, identity.vendor, identity.version, identity.sdkVersion,
                 subCategoryList(identity.subCategories).c_str());
    return std::fclose(file) == 0 ? 0 : 1;
}
