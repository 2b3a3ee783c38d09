# The keyword table of the spending tools, generated from its data file.
set(TOOL_KEYWORDS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/assistant/tool-category-keywords.tsv")
set(TOOL_KEYWORDS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/assistant/ToolCategoryKeywords.inc")
add_custom_command(
  OUTPUT "${TOOL_KEYWORDS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/assistant"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/assistant/generate_tool_keywords.py"
          "${TOOL_KEYWORDS_TSV}" "${TOOL_KEYWORDS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${TOOL_KEYWORDS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/assistant/generate_tool_keywords.py"
  COMMENT "Generating the spending tools' keyword table"
  VERBATIM)
target_sources(feature PRIVATE "${TOOL_KEYWORDS_INC}")

# The question words of the on-device answers, generated from their data file.
set(QUESTION_WORDS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/assistant/question-words.tsv")
set(QUESTION_WORDS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/assistant/QuestionWords.inc")
add_custom_command(
  OUTPUT "${QUESTION_WORDS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/assistant"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/assistant/generate_question_words.py"
          "${QUESTION_WORDS_TSV}" "${QUESTION_WORDS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${QUESTION_WORDS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/assistant/generate_question_words.py"
  COMMENT "Generating the on-device answers' question words"
  VERBATIM)
target_sources(feature PRIVATE "${QUESTION_WORDS_INC}")
