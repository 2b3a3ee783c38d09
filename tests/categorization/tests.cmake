# The built-in classifier's training inputs: the vocabulary is counted, and training
# from the committed tables gives the committed model byte for byte.
add_test(NAME classifier_vocabulary
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/train-classifier" --check-vocabulary)
add_test(NAME classifier_model_reproducible
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/train-classifier" --check-reproducible
          --trainer $<TARGET_FILE:train_classifier>)
# Training takes minutes in a Release build and many times that under the sanitizers.
if(TILLWISE_SANITIZE)
  set(training_timeout 2400)
else()
  set(training_timeout 600)
endif()
set_tests_properties(classifier_model_reproducible PROPERTIES TIMEOUT ${training_timeout} ENVIRONMENT "LC_ALL=C.UTF-8")
