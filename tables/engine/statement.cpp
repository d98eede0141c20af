/*
 * Turns a statement's text into a Statement by recursive descent with one token of look-ahead. The
 * tokenizer cuts the text on demand and stamps each token with its line; the parser matches
 * keywords, takes the quoted paths and passes a token that does not fit to Refuse, which throws. A
 * Statement is returned only once the whole text is consumed.
 */
#include "tables/engine/statement.h"

#include <cctype>
#include <vector>

#include "tables/engine/engine_error.h"

namespace goodsfix::engine {

namespace {

struct Token {
  enum class Kind { kWord, kQuoted, kOther, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;  // as written; for kQuoted the path without its quotes
  int line = 1;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : text_(text) {}

  Token next() {
    skipBlanks();
    Token token;
    // Taken after the blanks and before a quoted name is read, so an error names the line the
    // token starts on.
    token.line = line_;
    // The token is still kEnd here, and further calls at the end of the text give kEnd again.
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    if (c == '"') return quoted(token);
    const std::size_t start = pos_;
    if (IsWordChar(c)) {
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      token.kind = Token::Kind::kWord;
    } else {
      ++pos_;
      token.kind = Token::Kind::kOther;
    }
    token.text = text_.substr(start, pos_ - start);
    return token;
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  Token quoted(Token token) {
    const std::size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) {
      // An unterminated name: the rest of the text is the offending token.
      token.kind = Token::Kind::kOther;
      // Keeps the opening quote, and kOther stops Refuse from adding quotes of its own.
      token.text = text_.substr(pos_);
      pos_ = text_.size();
      return token;
    }
    token.kind = Token::Kind::kQuoted;
    token.text = text_.substr(pos_ + 1, close - pos_ - 1);
    // Line breaks inside a quoted name count too, or later tokens would report too low a line.
    for (std::size_t i = pos_; i < close; ++i) line_ += text_[i] == '\n' ? 1 : 0;
    pos_ = close + 1;
    return token;
  }

  // A reference, not a copy: the text must outlive the tokenizer.
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Only the first argument is folded, so the keyword must be in upper case. "from" matches "FROM";
// "fro" passes the loop but fails the length test at the end.
bool SameWord(const std::string& a, const char* keyword) {
  std::size_t i = 0;
  for (; i < a.size() && keyword[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != keyword[i]) return false;
  }
  return i == a.size() && keyword[i] == '\0';
}

[[noreturn]] void Refuse(const Token& token) {
  if (token.kind == Token::Kind::kEnd)
    throw EngineError(code::kUnexpectedEndOfCommand, {LineNumberContext(token.line)});
  const std::string shown = token.kind == Token::Kind::kQuoted ? "\"" + token.text + "\"" : token.text;
  throw EngineError(code::kInvalidKeyword, {TokenContext(shown), LineNumberContext(token.line)});
}

class Parser {
 public:
  explicit Parser(const std::string& text) : tokens_(text) { advance(); }

  Statement parse() {
    if (current_.kind == Token::Kind::kEnd)
      throw DatabaseError("No SQL statement available");
    Statement statement;
    if (accept("DELETE")) {
      statement.kind = Statement::Kind::kDelete;
      expect("FROM");
      statement.target = table();
    } else if (accept("INSERT")) {
      statement.kind = Statement::Kind::kInsertSelect;
      expect("INTO");
      statement.target = table();
      expect("SELECT");
      statement.source = selectAllFrom();
    } else if (accept("SELECT")) {
      statement.kind = Statement::Kind::kSelect;
      statement.target = selectAllFrom();
    } else {
      Refuse(current_);
    }
    // A complete statement must end the text: even a closing semicolon is refused.
    if (current_.kind != Token::Kind::kEnd) Refuse(current_);
    return statement;
  }

 private:
  void advance() { current_ = tokens_.next(); }

  bool accept(const char* keyword) {
    if (current_.kind != Token::Kind::kWord || !SameWord(current_.text, keyword)) return false;
    advance();
    return true;
  }

  void expect(const char* keyword) {
    if (!accept(keyword)) Refuse(current_);
  }

  std::string selectAllFrom() {
    // The kind is tested as well as the text, since a quoted "*" is a path.
    if (current_.kind != Token::Kind::kOther || current_.text != "*") Refuse(current_);
    advance();
    expect("FROM");
    return table();
  }

  std::string table() {
    if (current_.kind != Token::Kind::kQuoted) Refuse(current_);
    if (current_.text.empty())
      throw EngineError(code::kInvalidTableName,
                        {TokenContext("\"\""), LineNumberContext(current_.line)});
    std::string path = current_.text;
    advance();
    return path;
  }

  Tokenizer tokens_;
  Token current_;
};

}  // namespace

Statement ParseStatement(const std::string& text) { return Parser(text).parse(); }

}  // namespace goodsfix::engine
