// Native conditions: a parser for their forms (Lua 5.0's own precedence) and the decision.
#include "debugger/CNativeCondition.h"

#include <cctype>
#include <cstdlib>

namespace {

// Bounds the recursion of Expression, which starts at depth 0 and goes one deeper for a unary
// operand, a right operand, a parenthesis or a bracketed key. Text nested past it fails to parse
// and is left to Lua.
constexpr int kMaxDepth = 64;

enum TokenKind { kEnd, kNameToken, kNumberToken, kStringToken, kSymbol };

// Words such as `and` and `nil` are name tokens too, and the parser tells them apart by text. A
// string's text has lost its quotes, so `kind` must be checked before `text` is compared with a
// word or a symbol.
struct Token {
    TokenKind kind = kEnd;
    std::string text;
    lua_Number number = 0;
};

// The cast is needed because isalnum is undefined for a negative char, which a byte above 127 is
// where char is signed.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Lua 5.0's numeral: digits, a point, digits, an exponent; then strtod must take it all.
bool ReadNumber(const std::string& text, size_t& at, Token& token)
{
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // `1..2` is a concatenation in Lua, not a numeral followed by `.2`, so the text is
        // refused.
        if (at < text.size() && text[at] == '.')
            return false;
    }
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
    }
    token.kind = kNumberToken;
    token.text = text.substr(start, at - start);
    char* end = nullptr;
    token.number = std::strtod(token.text.c_str(), &end);
    // An exponent without digits fails here: for `1e` strtod stops before the `e`, so `end` is not
    // at the terminator. `1.` and `.5` pass.
    return end != token.text.c_str() && *end == '\0';
}

// The tokens of the forms decided here; false for any other text.
bool Tokenize(const std::string& text, std::vector<Token>& tokens)
{
    // The two-character symbols come first because the first match wins: with `<` ahead of `<=`,
    // `a <= b` would split into `<` and a stray `=`. A lone `=` matches nothing and refuses the
    // text.
    static const char* const symbols[] = {"==", "~=", "<=", ">=", "<", ">", "+", "-", "*", "/", "(", ")", "[", "]", "."};
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        Token token;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = at;
            while (at < text.size() && IsNameChar(text[at]))
                ++at;
            token.kind = kNameToken;
            token.text = text.substr(start, at - start);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
            if (!ReadNumber(text, at, token))
                return false;
        } else if (c == '"' || c == '\'') {
            // The search stops at the first matching quote, even an escaped one. That does no
            // harm: in `'a\'b'` the piece found is `a\`, and the backslash makes the check below
            // refuse the text.
            const size_t end = text.find(c, at + 1);
            if (end == std::string::npos)
                return false;
            token.kind = kStringToken;
            token.text = text.substr(at + 1, end - at - 1);
            if (token.text.find_first_of("\\\n\r") != std::string::npos)
                return false;
            at = end + 1;
        } else {
            // A comment, "..", "...", "^", ":" and the rest are Lua's to read.
            if (text.compare(at, 2, "--") == 0 || text.compare(at, 2, "..") == 0)
                return false;
            for (const char* symbol : symbols) {
                if (text.compare(at, std::char_traits<char>::length(symbol), symbol) == 0) {
                    token.kind = kSymbol;
                    token.text = symbol;
                    break;
                }
            }
            if (token.kind != kSymbol)
                return false;
            at += token.text.size();
        }
        tokens.push_back(std::move(token));
    }
    // The closing kEnd token lets the parser peek without a bounds check: it steps past a token
    // only after recognising it as something else, so it cannot run off the vector.
    tokens.push_back(Token{});
    return true;
}

bool IsKeyword(const std::string& name)
{
    static const char* const keywords[] = {"and", "break", "do", "else", "elseif", "end", "false", "for",
                                           "function", "if", "in", "local", "nil", "not", "or", "repeat",
                                           "return", "then", "true", "until", "while"};
    for (const char* keyword : keywords)
        if (name == keyword)
            return true;
    return false;
}

// Lua's truth: nil and false are false, while 0 and the empty string count as true.
bool IsFalse(const LuaFrame::Value& value)
{
    return value.tt == LUA_TNIL || (value.tt == LUA_TBOOLEAN && value.b == 0);
}

} // namespace

// Recursive descent with operator priorities. Nodes go into the owner's m_nodes, children before
// parents, and refer to each other by index, because a push may move the vector and leave pointers
// dangling.
class CNativeCondition::Parser {
public:
    Parser(CNativeCondition& owner, std::vector<Token>& tokens) : m_owner(owner), m_tokens(tokens) {}

    bool ParseAll(int& root)
    {
        // Tokens left over mean the text was not one whole expression, as in `a b`, so parsing the
        // start of it is not enough.
        return Expression(0, 0, root) && m_tokens[m_at].kind == kEnd;
    }

private:
    struct Binary {
        const char* text;
        Op op;
        int left;
        int right;
    };

    const Token& Peek() const { return m_tokens[m_at]; }
    bool IsSymbol(const char* text) const { return Peek().kind == kSymbol && Peek().text == text; }
    bool IsWord(const char* text) const { return Peek().kind == kNameToken && Peek().text == text; }

    int Add(Node node)
    {
        m_owner.m_nodes.push_back(node);
        return static_cast<int>(m_owner.m_nodes.size()) - 1;
    }

    // Returns the index of an equal entry if there is one, so `x > 1 and x < 9` holds a single
    // name, with one source to bind and one place in the count against kMaxNames.
    static int Intern(std::vector<std::string>& list, const std::string& text)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == text)
                return static_cast<int>(i);
        list.push_back(text);
        return static_cast<int>(list.size()) - 1;
    }

    // Lua 5.0's priorities: or 1, and 2, comparisons 3, + - 6, * / 7, unary 8.
    const Binary* BinaryOperator() const
    {
        static const Binary binaries[] = {
            {"or", kOr, 1, 1},        {"and", kAnd, 2, 2},       {"==", kEqual, 3, 3},    {"~=", kNotEqual, 3, 3},
            {"<", kLess, 3, 3},       {"<=", kLessEqual, 3, 3},  {">", kGreater, 3, 3},   {">=", kGreaterEqual, 3, 3},
            {"+", kAdd, 6, 6},        {"-", kSubtract, 6, 6},    {"*", kMultiply, 7, 7},  {"/", kDivide, 7, 7},
        };
        // Without the kind check, the string in `1 "or" 2` would be taken for the operator.
        if (Peek().kind != kSymbol && Peek().kind != kNameToken)
            return nullptr;
        for (const Binary& binary : binaries)
            if (Peek().text == binary.text)
                return &binary;
        return nullptr;
    }

    // Parses an operand, then takes binary operators while their left priority is above `limit`.
    // On success `node` is the subtree's root; on false it may be unset and the whole parse is
    // given up.
    bool Expression(int limit, int depth, int& node)
    {
        if (depth > kMaxDepth)
            return false;
        if (IsWord("not") || IsSymbol("-")) {
            const Op op = IsWord("not") ? kNot : kNegate;
            ++m_at;
            int operand;
            // Limit 8 is above every binary priority, so the operand ends before any binary
            // operator: `not a == b` is `(not a) == b`.
            if (!Expression(8, depth + 1, operand))
                return false;
            // A negative number is a literal, as Lua's compiler makes it one.
            Node& inner = m_owner.m_nodes[static_cast<size_t>(operand)];
            if (op == kNegate && inner.op == kNumber) {
                // Changing the node in place keeps it a leaf, so `x > -1` is still a comparison of
                // two leaves and Parse can give it the short form.
                inner.number = -inner.number;
                node = operand;
            } else {
                node = Add({op, operand});
            }
        } else if (!Simple(depth, node)) {
            return false;
        }
        // Equal left and right priorities group to the left: in `a - b - c` the right side is
        // parsed with limit 6 and stops at the second minus, giving `(a - b) - c`. In `a + b * c`
        // the 7 of `*` exceeds that limit, so the product becomes the right operand.
        for (const Binary* binary; (binary = BinaryOperator()) != nullptr && binary->left > limit;) {
            ++m_at;
            int right;
            if (!Expression(binary->right, depth + 1, right))
                return false;
            node = Add({binary->op, node, right});
        }
        return true;
    }

    // Literals return without looking for suffixes, so `"s".x` leaves its dot unread and fails the
    // parse. Only what Primary accepts can be indexed.
    bool Simple(int depth, int& node)
    {
        const Token& token = Peek();
        if (token.kind == kNumberToken) {
            ++m_at;
            node = Add({kNumber, -1, -1, 0, token.number});
            return true;
        }
        if (token.kind == kStringToken) {
            node = Add({kString, -1, -1, Intern(m_owner.m_strings, token.text)});
            ++m_at;
            return true;
        }
        if (IsWord("nil") || IsWord("true") || IsWord("false")) {
            node = Add({IsWord("nil") ? kNil : IsWord("true") ? kTrueValue : kFalseValue});
            ++m_at;
            return true;
        }
        return Primary(depth, node) && Suffixes(depth, node);
    }

    bool Primary(int depth, int& node)
    {
        const Token& token = Peek();
        if (token.kind == kNameToken && !IsKeyword(token.text)) {
            node = Add({kName, -1, -1, Intern(m_owner.m_names, token.text)});
            ++m_at;
            return true;
        }
        if (!IsSymbol("("))
            return false;
        ++m_at;
        // Limit 0 starts the priorities afresh inside the parentheses, where any binary operator
        // may follow.
        if (!Expression(0, depth + 1, node) || !IsSymbol(")"))
            return false;
        ++m_at;
        return true;
    }

    // Field reads; a call in any form is Lua's.
    bool Suffixes(int depth, int& node)
    {
        for (;;) {
            if (IsSymbol(".")) {
                ++m_at;
                if (Peek().kind != kNameToken || IsKeyword(Peek().text))
                    return false;
                // The name after a dot becomes a string node, so `t.x` and `t["x"]` give the same
                // tree and share one interned string.
                const int key = Add({kString, -1, -1, Intern(m_owner.m_strings, Peek().text)});
                ++m_at;
                node = Add({kIndex, node, key});
            } else if (IsSymbol("[")) {
                ++m_at;
                int key;
                if (!Expression(0, depth + 1, key) || !IsSymbol("]"))
                    return false;
                ++m_at;
                node = Add({kIndex, node, key});
            } else {
                // `f(x)` and `f "x"` are calls. Returning true here would leave the rest to be
                // misread, so the text is refused.
                return !IsSymbol("(") && Peek().kind != kStringToken;
            }
        }
    }

    CNativeCondition& m_owner;
    std::vector<Token>& m_tokens;
    size_t m_at = 0;
};

bool CNativeCondition::Parse(const std::string& text)
{
    // Set again only once everything has succeeded. The shape is reset as well because Decide
    // looks at it first: after a failed parse it must reach DecideTree, which checks m_bParsed and
    // answers kUndecided.
    m_bParsed = false;
    m_nShape = kTree;
    m_nodes.clear();
    m_program.clear();
    m_names.clear();
    m_strings.clear();
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens))
        return false;
    Parser parser(*this, tokens);
    if (!parser.ParseAll(m_nRoot))
        return false;
    if (static_cast<int>(m_names.size()) > kMaxNames)
        return false;
    m_program.clear();
    // Depth 1 because the root leaves one value on the stack.
    if (!Emit(m_nRoot, 1))
        return false;
    const Node& root = m_nodes[static_cast<size_t>(m_nRoot)];
    if (IsLeafComparison(m_nRoot))
        m_nShape = kCompareLeaves;
    else if ((root.op == kAnd || root.op == kOr) && IsLeafComparison(root.a) && IsLeafComparison(root.b))
        m_nShape = kJoinedCompares;
    // Taken before the names are appended, since NameString adds it to a name's index. For `t.x ==
    // "hi" and y` the strings are x, hi, t, y and the count is 2, so name 1 is string 3, y. Names
    // are not merged with equal literals, which keeps that sum valid.
    m_nLiterals = static_cast<int>(m_strings.size());
    for (const std::string& name : m_names)
        m_strings.push_back(name);
    m_bParsed = true;
    return true;
}

// Relies on the order of Op: leaves run up to kName and comparisons start at kEqual. The operator
// is tested first because a leaf's children are -1 and must not be used as indexes.
bool CNativeCondition::IsLeafComparison(int index) const
{
    const Node& node = m_nodes[static_cast<size_t>(index)];
    return node.op >= kEqual && m_nodes[static_cast<size_t>(node.a)].op <= kName &&
           m_nodes[static_cast<size_t>(node.b)].op <= kName;
}

bool CNativeCondition::QuickenComparison(int index, const Source* sources, const LuaFrame::Value* strings,
                                         Comparison& quick) const
{
    const Node& root = m_nodes[static_cast<size_t>(index)];
    quick.op = root.op;
    // Only `strings` is filled in, which is enough because Leaf reads nothing else of the frame
    // for a literal.
    Bound literals;
    literals.strings = strings;
    for (Comparison::Operand* operand : {&quick.a, &quick.b}) {
        const Node& leaf = m_nodes[static_cast<size_t>(operand == &quick.a ? root.a : root.b)];
        if (leaf.op != kName) {
            operand->kind = Comparison::kLiteral;
            Leaf(leaf, literals, operand->literal);
            continue;
        }
        const Source& source = sources[leaf.index];
        // A global needs the environment, which DecideQuick is not given. `quick` may be half
        // filled by now, so the caller must drop it on false.
        if (source.kind == Source::kGlobal)
            return false;
        operand->kind = source.kind == Source::kLocal ? Comparison::kLocal : Comparison::kUpvalue;
        operand->index = source.index;
    }
    // DecideComparison then tests just the local's type. The sides are not swapped, so `5 < x`
    // takes its general path.
    quick.localToNumber = quick.a.kind == Comparison::kLocal && quick.b.kind == Comparison::kLiteral &&
                          quick.b.literal.tt == LUA_TNUMBER;
    return true;
}

// Needs a successful Parse, since the root is read before the shape. The result copies string
// literals as values of the state behind `strings` and places from `sources`, so it holds only for
// that state and those places.
CNativeCondition::Quick CNativeCondition::Quicken(const Source* sources, const LuaFrame::Value* strings) const
{
    Quick quick;
    const Node& root = m_nodes[static_cast<size_t>(m_nRoot)];
    if (m_nShape == kCompareLeaves) {
        if (!QuickenComparison(m_nRoot, sources, strings, quick.first))
            return Quick{};
    } else if (m_nShape == kJoinedCompares) {
        // Both halves or none: with one side missing, the quick form would decide a different
        // condition.
        if (!QuickenComparison(root.a, sources, strings, quick.first) ||
            !QuickenComparison(root.b, sources, strings, quick.second))
            return Quick{};
        quick.join = root.op;
    }
    return quick;
}

// Equality where no __eq can be asked.
bool CNativeCondition::Equal(Op op, const LuaFrame::Value& a, const LuaFrame::Value& b, const Bound& frame,
                             bool& holds)
{
    bool equal;
    if (a.tt != b.tt) {
        // Values of different types are unequal in Lua without asking a metamethod, so `1 == "1"`
        // is decided as false.
        equal = false;
    } else if (a.tt == LUA_TNUMBER) {
        equal = a.n == b.n;
    } else if (a.tt == LUA_TNIL) {
        equal = true;
    } else if (a.tt == LUA_TBOOLEAN) {
        equal = (a.b != 0) == (b.b != 0);
    } else if (a.tt == LUA_TLIGHTUSERDATA) {
        equal = a.p == b.p;
    } else {
        equal = a.gc == b.gc;   // strings are interned
        // Two tables, or two userdata, may have an __eq.
        if (!equal && a.tt == LUA_TUSERDATA)
            return false;
        const void* none = LuaFrame::NoMetatable(frame.L);
        if (!equal && a.tt == LUA_TTABLE && (LuaFrame::HasMetatable(a.gc, none) || LuaFrame::HasMetatable(b.gc, none)))
            return false;
    }
    // Reached by different strings and functions too, which are unequal by identity, and by
    // different tables when neither has a metatable of its own.
    holds = op == kEqual ? equal : !equal;
    return true;
}

// A global is a field of the function's environment, which may have an __index.
bool CNativeCondition::GlobalLeaf(const Node&, const Bound& frame, const LuaFrame::Value& name, LuaFrame::Value& out)
{
    // Reads the table directly, without metamethods. A missing global in an environment without a
    // metatable is a decided nil, not a failure.
    const LuaFrame::Value* field = LuaFrame::RawField(frame.environment->gc, name);
    if (field->tt == LUA_TNIL && LuaFrame::HasMetatable(frame.environment->gc, LuaFrame::NoMetatable(frame.L)))
        return false;
    out = *field;
    return true;
}

// `depth`: the values on the stack once the node's value is pushed.
bool CNativeCondition::Emit(int index, int depth)
{
    // Keeps DecideTree's fixed array in bounds: a value pushed at depth d lands in slot d - 1, so
    // the last slot used is below kMaxStack.
    if (depth >= kMaxStack)
        return false;
    const Node& node = m_nodes[static_cast<size_t>(index)];
    if (node.op <= kName) {
        m_program.push_back({node.op, 0, index});
        return true;
    }
    if (node.op == kAnd || node.op == kOr) {
        if (!Emit(node.a, depth))
            return false;
        const size_t jump = m_program.size();
        m_program.push_back({node.op == kAnd ? kJumpIfFalse : kJumpIfTrue});
        // Same depth as the left side, because the jump drops the left value when it falls
        // through.
        if (!Emit(node.b, depth))
            return false;
        // The target is known only once the right side is emitted. For `x and y` the steps are x,
        // jump, y, and the jump gets target 3, the program's end.
        m_program[jump].target = static_cast<int>(m_program.size());
        return true;
    }
    // The right operand is one deeper because the left value waits beneath it: `a + b > c` becomes
    // a, b, +, c, >. A unary node has b at -1 and emits one operand.
    if (!Emit(node.a, depth) || (node.b >= 0 && !Emit(node.b, depth + 1)))
        return false;
    m_program.push_back({node.op});
    return true;
}

// Runs the postfix program on copies of the values, so giving up midway leaves the program
// untouched. Skipped steps are not examined: `t and t.x > 1` with t nil is decided false, though
// indexing nil would have been kUndecided.
CNativeCondition::Result CNativeCondition::DecideTree(const Bound& frame) const
{
    if (!m_bParsed)
        return kUndecided;
    LuaFrame::Value stack[kMaxStack];
    int top = -1;   // the top value's index
    const Step* const program = m_program.data();
    const Node* const nodes = m_nodes.data();
    const size_t end = m_program.size();
    for (size_t at = 0; at < end; ++at) {
        const Step& step = program[at];
        if (step.leaf >= 0) {
            if (!Leaf(nodes[step.leaf], frame, stack[++top]))
                return kUndecided;
            continue;
        }
        // A unary operator or a jump can run with a single value on the stack, where top - 1 would
        // be -1. `a` is then just a valid reference that those cases don't use.
        LuaFrame::Value& a = top > 0 ? stack[top - 1] : stack[0];
        const LuaFrame::Value& b = stack[top];
        switch (step.op) {
        case kJumpIfFalse:
        case kJumpIfTrue:
            // Lua's and keeps its left value when it is false, its or when it is true.
            if (IsFalse(b) == (step.op == kJumpIfFalse))
                at = static_cast<size_t>(step.target) - 1;
            else
                --top;
            break;
        case kNot:
            // `b` refers to this same slot, so its truth must be read before the type is
            // overwritten: with the type set first, a nil would be judged as a boolean.
            stack[top].b = IsFalse(b) ? 1 : 0;
            stack[top].tt = LUA_TBOOLEAN;
            break;
        case kNegate:
            if (b.tt != LUA_TNUMBER)
                return kUndecided;
            stack[top].n = -b.n;
            break;
        case kIndex: {
            if (a.tt != LUA_TTABLE)
                return kUndecided;
            const LuaFrame::Value* field = LuaFrame::RawField(a.gc, b);
            // A nil from a table with a metatable may be answered by __index, so Lua must decide.
            // From a plain table it is simply nil.
            if (field->tt == LUA_TNIL && LuaFrame::HasMetatable(a.gc, LuaFrame::NoMetatable(frame.L)))
                return kUndecided;
            // The result replaces the table in its slot and the key above it is dropped. The
            // binary operators below shrink the stack the same way.
            a = *field;
            --top;
            break;
        }
        case kAdd:
        case kSubtract:
        case kMultiply:
        case kDivide:
            // Strings that read as numbers are converted by Lua: left to it.
            if (a.tt != LUA_TNUMBER || b.tt != LUA_TNUMBER)
                return kUndecided;
            a.n = step.op == kAdd ? a.n + b.n : step.op == kSubtract ? a.n - b.n : step.op == kMultiply ? a.n * b.n
                                                                                                          : a.n / b.n;
            --top;
            break;
        default: {
            bool holds;
            // Only comparisons get here: leaves were pushed above, and Emit turned and and or into
            // jumps.
            if (!Compare(static_cast<Op>(step.op), a, b, frame, holds))
                return kUndecided;
            a.tt = LUA_TBOOLEAN;
            a.b = holds ? 1 : 0;
            --top;
            break;
        }
        }
    }
    // A complete program leaves one value, judged by Lua's truth: a condition that is just `x`
    // holds when x is 0.
    return top == 0 && !IsFalse(stack[0]) ? kTrue : kFalse;
}
