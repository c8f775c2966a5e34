#include "PVNLib/Search/FilterSearchIndex.h"

#include <CLucene.h>
#include <CLucene/analysis/standard/StandardFilter.h>
#include <CLucene/analysis/standard/StandardTokenizer.h>
#include <CLucene/queryParser/MultiFieldQueryParser.h>
#include <CLucene/store/LockFactory.h>
#include <CLucene/snowball/SnowballFilter.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <mutex>

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVNLib
{

namespace FilterSearch
{

namespace
{

using lucene::analysis::Analyzer;
using lucene::analysis::Token;
using lucene::analysis::TokenFilter;
using lucene::analysis::TokenStream;
using lucene::document::Document;
using lucene::document::Field;
using lucene::index::IndexReader;
using lucene::index::IndexWriter;
using lucene::store::Directory;
using lucene::store::FSDirectory;
using lucene::store::RAMDirectory;

const TCHAR* const id_field = L"id";
const TCHAR* const offline_id_field = L"offline_id";
const TCHAR* const name_field = L"name";
const TCHAR* const author_field = L"author";
const TCHAR* const keywords_field = L"keywords";
const TCHAR* const description_field = L"description";
const TCHAR* const last_modified_field = L"last_modified";

// Words longer than this are dropped before stemming: the stemmer converts a word into a
// fixed buffer of 255 bytes, which 60 characters fill at most to 240 in UTF-8.
constexpr std::size_t max_word_length = 60;
constexpr std::int32_t max_field_terms = 10000;
constexpr std::size_t copy_block_size = 1024;

// Field settings: stored, and indexed as one term, through the analyser, or not at all.
constexpr int stored = static_cast<int>(Field::STORE_YES);
constexpr int keyword_field = stored | static_cast<int>(Field::INDEX_UNTOKENIZED);
constexpr int text_field = stored | static_cast<int>(Field::INDEX_TOKENIZED);
constexpr int stored_only_field = stored | static_cast<int>(Field::INDEX_NO);

// The engine keeps static data until it is shut down; that happens once, when the process ends,
// so that indexers may come and go while it runs.
void shut_engine_down_at_exit()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { _lucene_shutdown(); }); });
}

bool is_active(const KeepGoing& keep_going)
{
    return !keep_going || keep_going();
}

// Keeps tokens of 1 to max_word_length characters.
class WordLengthFilter : public TokenFilter
{
public:
    explicit WordLengthFilter(TokenStream* input) : TokenFilter(input, true) {}

    Token* next(Token* token) override
    {
        while ((token = input->next(token)) != nullptr)
        {
            const std::size_t length = token->termLength();
            if (length >= 1 && length <= max_word_length)
                return token;
        }
        return nullptr;
    }
};

// The English Snowball analyser: standard tokens, lower case, then the English stemmer, with
// over-long words dropped before the stemmer.
class EnglishAnalyzer : public Analyzer
{
public:
    TokenStream* tokenStream(const TCHAR* /*field_name*/, lucene::util::Reader* reader) override
    {
        using lucene::analysis::standard::StandardFilter;
        using lucene::analysis::standard::StandardTokenizer;
        TokenStream* result = nullptr;
        lucene::util::BufferedReader* buffered = reader->__asBufferedReader();
        if (buffered == nullptr)
            result = new StandardTokenizer(new lucene::util::FilteredBufferedReader(reader, false), true);
        else
            result = new StandardTokenizer(buffered, false);
        result = new StandardFilter(result, true);
        result = new lucene::analysis::LowerCaseFilter(result, true);
        result = new WordLengthFilter(result);
        return new lucene::analysis::snowball::SnowballFilter(result, L"english", true);
    }

    // The index writer takes one stream per field and never frees it: the analyser keeps the stream
    // it handed out and frees it when the writer asks for the next one.
    TokenStream* reusableTokenStream(const TCHAR* field_name, lucene::util::Reader* reader) override
    {
        m_handed_out.reset(tokenStream(field_name, reader));
        return m_handed_out.get();
    }

private:
    std::unique_ptr<TokenStream> m_handed_out;
};

// Deletes or releases what the engine hands out.
struct DirectoryCloser
{
    void operator()(Directory* directory) const
    {
        directory->close();
        _CLDECDELETE(directory);
    }
};
using DirectoryHolder = std::unique_ptr<Directory, DirectoryCloser>;

struct ReaderCloser
{
    void operator()(IndexReader* reader) const
    {
        try
        {
            reader->close();
        }
        catch (...)
        {
            // Closing commits deletions; a failure there is reported by the explicit close.
        }
        delete reader;
    }
};
using ReaderHolder = std::unique_ptr<IndexReader, ReaderCloser>;

// The stored index in a folder. Its locks live in the index folder itself, never in the shared
// temporary folder.
DirectoryHolder open_folder(const std::string& path)
{
    auto locks = std::make_unique<lucene::store::FSLockFactory>(path.c_str(), 0600);
    DirectoryHolder directory(FSDirectory::getDirectory(path.c_str(), locks.get()));
    // The directory owns the factory it took.
    if (directory->getLockFactory() == locks.get())
        locks.release();
    return directory;
}

// The engine's own test misses the generation files of the segments ("segments_N", "segments.gen"),
// without which a stored index cannot be read back.
bool is_index_file(const std::string& name)
{
    return IndexReader::isLuceneFile(name.c_str()) || name.rfind("segments", 0) == 0;
}

bool folder_exists(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::uint64_t parse_stamp(const TCHAR* text)
{
    if (text == nullptr || *text < L'0' || *text > L'9')
        return 0;
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (errno != 0 || end == nullptr || *end != L'\0')
        return 0;
    return value;
}

std::wstring document_key(const Document& document)
{
    return FilterSearchIndexer::select_document_key(document.get(id_field), document.get(offline_id_field));
}

void add_field(Document& document, const TCHAR* name, const std::wstring& value, int config)
{
    // The document owns its fields.
    document.add(*new Field(name, value.c_str(), config));
}

} // namespace

struct TextIndex::State
{
    DirectoryHolder directory;
};

TextIndex::TextIndex(const std::wstring& folder) : m_state(std::make_unique<State>())
{
    shut_engine_down_at_exit();
    const std::string path = folder.empty() ? std::string() : Zelk::IO::to_native_path(folder);
    if (folder_exists(path))
    {
        try
        {
            DirectoryHolder stored = open_folder(path);
            if (IndexReader::isLocked(stored.get()))
                IndexReader::unlock(stored.get());
            if (IndexReader::indexExists(stored.get()))
                m_state->directory.reset(new RAMDirectory(stored.get()));
        }
        catch (CLuceneError&)
        {
            // An unreadable stored index is rebuilt from the library.
            m_state->directory.reset();
        }
    }
    if (!m_state->directory)
        m_state->directory.reset(new RAMDirectory());

    try
    {
        ReaderHolder probe(IndexReader::open(m_state->directory.get()));
        probe->close();
    }
    catch (CLuceneError&)
    {
        // Damaged or missing: start from an empty index.
        m_state->directory.reset(new RAMDirectory());
        EnglishAnalyzer analyzer;
        IndexWriter writer(m_state->directory.get(), &analyzer, true);
        writer.close();
    }
}

TextIndex::~TextIndex() = default;

void TextIndex::store(const std::wstring& folder)
{
    try
    {
        write_files(folder);
    }
    catch (CLuceneError& error)
    {
        const TCHAR* message = error.twhat();
        Zelk::Kernel::log_message(Zelk::Strings::format(L"~FilterSearchIndexer: %ls (%d)\n",
                                                        message != nullptr ? message : L"", error.number()));
    }
    catch (const std::exception& error)
    {
        Zelk::Kernel::log_message(L"~FilterSearchIndexer: " + Zelk::Strings::widen(error.what()) + L"\n");
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"~FilterSearchIndexer: unknown exception\n");
    }
}

void TextIndex::write_files(const std::wstring& folder)
{
    std::vector<std::string> names;
    m_state->directory->list(&names);

    DirectoryHolder stored = open_folder(Zelk::IO::to_native_path(folder));
    std::vector<std::string> stored_names;
    stored.get()->list(&stored_names);
    for (const std::string& name : stored_names)
        if (is_index_file(name))
            stored.get()->deleteFile(name.c_str());

    std::vector<std::uint8_t> block(copy_block_size);
    for (const std::string& name : names)
    {
        if (!is_index_file(name))
            continue;
        std::unique_ptr<lucene::store::IndexInput> input(m_state->directory->openInput(name.c_str()));
        std::unique_ptr<lucene::store::IndexOutput> output(stored.get()->createOutput(name.c_str()));
        try
        {
            for (std::int64_t left = input->length(); left > 0;)
            {
                const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, copy_block_size));
                input->readBytes(block.data(), count);
                output->writeBytes(block.data(), count);
                left -= count;
            }
            // The output's close ignores a failed write of its last buffer and leaves the output half closed; the
            // explicit flush reports that failure here.
            output->flush();
            output->close();
        }
        catch (...)
        {
            // An output whose write failed closes itself again in its destructor, after its derived part is
            // gone (a pure virtual call, which ends the process): it is given up instead of destroyed.
            static_cast<void>(output.release());
            throw;
        }
        input->close();
    }
}

namespace
{

// Calls visit with the reader, number and document of every live document, highest number first; the
// reader is closed at the end, which commits deletions.
void visit_documents(Directory* directory, const KeepGoing& keep_going,
                     const std::function<void(IndexReader&, std::int32_t, const Document&)>& visit)
{
    ReaderHolder reader(IndexReader::open(directory));
    for (std::int32_t number = reader->maxDoc() - 1; number >= 0 && is_active(keep_going); --number)
    {
        if (reader->isDeleted(number))
            continue;
        Document document;
        reader->document(number, document);
        visit(*reader, number, document);
    }
    reader->close();
}

} // namespace

void TextIndex::for_each_document(const KeepGoing& keep_going,
                                  const std::function<void(const std::wstring&, std::uint64_t)>& visit)
{
    visit_documents(m_state->directory.get(), keep_going, [&](IndexReader&, std::int32_t, const Document& document) {
        visit(document_key(document), parse_stamp(document.get(last_modified_field)));
    });
}

void TextIndex::remove_documents(const KeySet& keys, const KeepGoing& keep_going)
{
    visit_documents(m_state->directory.get(), keep_going,
                    [&](IndexReader& reader, std::int32_t number, const Document& document) {
                        if (keys.count(document_key(document)) != 0)
                            reader.deleteDocument(number);
                    });
}

std::size_t TextIndex::get_document_count()
{
    ReaderHolder reader(IndexReader::open(m_state->directory.get()));
    const std::int32_t count = reader->numDocs();
    reader->close();
    return static_cast<std::size_t>(std::max(count, 0));
}

struct TextIndex::Writer::State
{
    EnglishAnalyzer analyzer;
    std::unique_ptr<IndexWriter> writer;
};

TextIndex::Writer::Writer(TextIndex& index) : m_state(std::make_unique<State>())
{
    m_state->writer = std::make_unique<IndexWriter>(index.m_state->directory.get(), &m_state->analyzer, false);
    m_state->writer->setUseCompoundFile(true);
    m_state->writer->setMaxFieldLength(max_field_terms);
}

TextIndex::Writer::~Writer()
{
    // Reached without close only when an exception ends the run, which reports it: the documents
    // added so far are kept as far as the engine still can.
    if (m_state->writer)
    {
        try
        {
            m_state->writer->close();
        }
        catch (...)
        {
        }
    }
}

void TextIndex::Writer::close()
{
    std::unique_ptr<IndexWriter> writer = std::move(m_state->writer);
    writer->close();
}

void TextIndex::Writer::add(const IndexDocument& document)
{
    Document entry;
    add_field(entry, id_field, document.id, keyword_field);
    add_field(entry, offline_id_field, document.offline_id, stored_only_field);
    add_field(entry, name_field, document.name, text_field);
    add_field(entry, author_field, document.author, text_field);
    add_field(entry, keywords_field, document.keywords, text_field);
    add_field(entry, description_field, document.description, text_field);
    add_field(entry, last_modified_field,
              Zelk::Strings::format(L"%llu", static_cast<unsigned long long>(document.last_modified)),
              stored_only_field);
    entry.setBoost(document.boost);
    m_state->writer->addDocument(&entry);
}

void TextIndex::Writer::optimize()
{
    m_state->writer->optimize();
}

std::vector<std::wstring> TextIndex::search(const std::wstring& query)
{
    std::vector<std::wstring> keys;
    const std::wstring text = Zelk::Strings::trim(query).substr(0, max_query_length);
    if (text.empty())
        return keys;
    try
    {
        EnglishAnalyzer analyzer;
        lucene::search::IndexSearcher searcher(m_state->directory.get());
        const TCHAR* fields[] = {id_field, name_field, author_field, keywords_field, description_field, nullptr};
        // The map neither copies nor frees its keys: they are the static field names.
        lucene::queryParser::BoostMap boosts;
        boosts.put(const_cast<TCHAR*>(id_field), 1.0f);
        boosts.put(const_cast<TCHAR*>(name_field), 2.0f);
        boosts.put(const_cast<TCHAR*>(author_field), 1.5f);
        boosts.put(const_cast<TCHAR*>(keywords_field), 1.0f);
        boosts.put(const_cast<TCHAR*>(description_field), 1.0f);
        lucene::queryParser::MultiFieldQueryParser parser(fields, &analyzer, &boosts);
        std::unique_ptr<lucene::search::Query> parsed(parser.parse(text.c_str()));
        if (parsed)
        {
            std::unique_ptr<lucene::search::Hits> hits(searcher.search(parsed.get()));
            const std::size_t count = std::min<std::size_t>(hits->length(), max_results);
            for (std::size_t i = 0; i < count; ++i)
                keys.push_back(document_key(hits->doc(static_cast<std::int32_t>(i))));
        }
        searcher.close();
    }
    catch (CLuceneError& error)
    {
        const TCHAR* message = error.twhat();
        if (message == nullptr)
            message = L"";
        if (std::wcsncmp(message, L"Unrecognized char ", 18) != 0)
            Zelk::Kernel::log_message(
                Zelk::Strings::format(L"FilterSearchIndexer::search: %ls (#%d)\n", message, error.number()));
    }
    catch (const std::exception& error)
    {
        Zelk::Kernel::log_message(L"FilterSearchIndexer::search: " + Zelk::Strings::widen(error.what()) + L"\n");
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"FilterSearchIndexer::search: unknown exception\n");
    }
    return keys;
}

} // namespace FilterSearch

std::wstring FilterSearch::FilterSearchIndexer::select_document_key(const wchar_t* id, const wchar_t* offline_id)
{
    if (id != nullptr && *id != L'\0')
        return id;
    return offline_id != nullptr ? std::wstring(offline_id) : std::wstring();
}

} // namespace PVNLib
