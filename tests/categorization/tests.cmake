# The built-in classifier's training inputs: the vocabulary is counted, and training
# from the committed tables gives the committed model byte for byte.
add_test(NAME classifier_vocabulary
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/train-classifier" --check-vocabulary)
add_test(NAME classifier_model_reproducible
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/train-classifier" --check-reproducible
          --trainer $<TARGET_FILE:train_classifier>)
set_tests_properties(classifier_model_reproducible PROPERTIES TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
