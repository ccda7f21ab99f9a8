// Build-time helper: writes a C++ source that carries a binary file as a
// byte array behind a named accessor returning std::span<const uint8_t>.
// usage: embed_resource INPUT OUTPUT.cpp FUNCTION_NAME
#include <cstdio>
#include <string>
#include <vector>

// The output is opened only after the whole text is built in memory, so an unreadable input leaves
// an existing output file untouched. Returns 2 for a wrong argument count, 1 for a file failure.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_resource INPUT OUTPUT FUNCTION\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "embed_resource: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(in);

    std::string out =
        "#include <cstdint>\n#include <span>\n\nnamespace {\nalignas(16) const uint8_t kData[] = "
        "{\n";
    char tmp[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // At most "255," and the terminator: 5 bytes.
        std::snprintf(tmp, sizeof tmp, "%u,", bytes[i]);
        out += tmp;
        if (i % 32 == 31) out += '\n';
    }
    // C++ does not allow an array of size zero, so an empty input still gets one element; the
    // span's length below stays 0.
    if (bytes.empty()) out += "0";
    out += "\n};\n}  // namespace\n\nstd::span<const uint8_t> ";
    out += argv[3];
    out += "() { return {kData, " + std::to_string(bytes.size()) + "}; }\n";

    std::FILE* o = std::fopen(argv[2], "wb");
    // fclose counts too, since buffered bytes may fail to reach the disk only then.
    if (!o || std::fwrite(out.data(), 1, out.size(), o) != out.size() || std::fclose(o) != 0) {
        std::fprintf(stderr, "embed_resource: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
