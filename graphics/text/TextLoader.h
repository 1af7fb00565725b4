// CTextLoader: the shared base of the hand-written definition-text readers (tokens, comments, look-ahead,
// value tests and the error line); CXFileExtend and CFieldExtend supply their grammars.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

class CTextLoader {
  public:
    explicit CTextLoader(const char* loaderName);
    virtual ~CTextLoader() = 0;
    CTextLoader(const CTextLoader&) = default;
    CTextLoader& operator=(const CTextLoader&) = default;

    // Writes a finished error line to the log (an empty line is passed on as none).
    virtual void ReportLine(const WCHAR* line);
    virtual const char* GetDelimiters() const { return ", \t\r\n"; }
    virtual bool IsComment(const char* token) const;
    virtual bool IsKeyword(const char* token) const;
    // Only the first character decides: a digit or sign (integer), or also "." (number).
    virtual bool IsInteger(const char* token) const;
    virtual bool IsNumber(const char* token) const;
    // The grammar: receives the first token (null for an empty text) and answers success.
    virtual bool ParseBody(char* first) = 0;

    // Reads the file (localised name, archives, disk) and parses it; false for a missing or empty file.
    bool Load(LPCWSTR path);
    // Parses a text held by the caller (bytes in the ANSI code page; no terminator needed).
    bool Parse(const void* bytes, size_t size);
    void SetFileName(LPCWSTR path);
    const std::u16string& FileName() const { return fileName_; }
    const std::string& LoaderName() const { return loaderName_; }

    // The next token (comments skipped), or null at the end of the text.
    char* NextToken();
    // The current token is handed out once more by the next NextToken.
    void PushBack() { pushedBack_ = 1; }
    // Puts the token (or "null" when there is none) in place of the message's "%s" and reports the line;
    // always false so that a grammar can `return Error(...)`.
    bool Error(const WCHAR* message, const char* token);
    // Reports "<loader>: error: file(<file>): line(<n>): " followed by the message.
    void ReportError(const WCHAR* message);
    // The line (from 1) of the current token; the line after the last line break when there is none.
    int32_t CurrentLine() const;

    // Leading-part conversions: an optional sign and digits (saturated to int32), and the longest leading
    // decimal number (sign, digits, fraction, exponent); 0 when there is none.
    static int32_t ToInteger(const char* token);
    static float ToNumber(const char* token);

  protected:
    // Value forms shared by the grammars. `token` receives what was read (null at the end of the text).
    bool RequireInteger(int32_t& out, char*& token);
    bool RequireNumber(float& out, char*& token);
    bool RequireName(char*& token);
    // An optional value: absent at the end of the text or before a keyword (pushed back), bad for a token
    // of another form.
    enum class Optional { value, absent, bad };
    Optional OptionalInteger(int32_t& out, char*& token);
    Optional OptionalNumber(float& out, char*& token);
    // Up to `count` optional numbers in order (the rest keep their values); `read` receives how many came.
    Optional OptionalNumbers(float* out, int count, char*& token, int* read = nullptr);

  private:
    char* Tokenize(char* start);
    char* SkipComments(char* token);
    size_t LineBreakAfter(size_t offset, size_t* next) const;

    std::string loaderName_;
    std::u16string fileName_ = u"*";
    std::vector<char> reference_;
    std::vector<char> working_;
    char* token_ = nullptr;
    int32_t pushedBack_ = 0;
    // The tokenizer's cursor belongs to each reader, so two texts may be read at once.
    char* cursor_ = nullptr;
};

// The keyword table shared by both grammars (material keywords and values, then the field keywords);
// -1 when the token is no keyword of the table. Compared without regard to case.
int32_t FindTextKeyword(const char* token);
// The table's entry (for tests and messages).
const char* TextKeywordName(int32_t index);
constexpr int32_t kTextKeywordCount = 79;
// Positions in the keyword table: kw... keywords, kv... value words.
enum TextKeyword : int32_t {
    kwTexture = 0,
    kwMaterial = 1,
    kwBlend = 2,
    kvNone = 3,
    kvCopy = 4,
    kvAlpha = 5,
    kvAdd = 6,
    kvSub = 7,
    kvAnti = 8,
    kvAlpha2 = 9,
    kvAlpha3 = 10,
    kvMask = 11,
    kvCopym = 12,
    kvCopya = 13,
    kvMulti = 14,
    kvStep = 15,
    kvAlpha0 = 16,
    kvAdd0 = 17,
    kwLayer = 18,
    kwZenable = 19,
    kvTrue = 20,
    kvFalse = 21,
    kvUsew = 22,
    kwZwrite = 23,
    kvOnly = 24,
    kwCull = 25,
    kvCw = 26,
    kvCcw = 27,
    kvCwCcw = 28,
    kvCcwCw = 29,
    kwPoket = 30,
    kwClip = 31,
    kwTrans = 32,
    kwWater = 33,
    kwReflect = 34,
    kwReflectCaster = 35,
    kwBump = 36,
    kwBumpmap = 37,
    kwCubemap = 38,
    kwNormalmap = 39,
    kwMulti = 40,
    kwScroll = 41,
    kwAnime = 42,
    kwCaster = 43,
    kwReceiver = 44,
    kwZbias = 45,
    kwTrace = 46,
    kwEffectOnly = 47,
    kwNormalLight = 48,
    kwFogDisable = 49,
    kwLightDisable = 50,
    kwTitle = 51,
    kwBgImage = 52,
    kwBgColor = 53,
    kwBgForm = 54,
    kvFlat = 55,
    kvPipe = 56,
    kvSphere = 57,
    kvLandscape = 58,
    kwSky = 59,
    kwCamera = 60,
    kwCameraPos = 61,
    kwCameraAxis = 62,
    kwCameraAngle = 63,
    kwCameraZoom = 64,
    kwCameraSpeed = 65,
    kwCameraOffset = 66,
    kwPerspective = 67,
    kwLight = 68,
    kwLightDiffuse = 69,
    kwLightSpecular = 70,
    kwLightAmbient = 71,
    kwLightDir = 72,
    kwAmbient = 73,
    kwSpecular = 74,
    kwFog = 75,
    kwShadow = 76,
    kwShadowmap = 77,
    kwGlare = 78,
};
