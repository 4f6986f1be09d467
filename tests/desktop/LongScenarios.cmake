# The desktop scenarios that take several times as long as the others
# (each walks every menu entry or toolbar button, or scrolls a long list),
# started before the rest.
set_tests_properties(
    EveryAction.MenuEntriesGiveAVisibleResult
    ModalAboveTools.TheDamageWarningOfAFileOpenedFromTheImagesDialogIsAboveIt
    ImageDialogScrollDesktop.ThumbnailsScrolledIntoViewShowTheirPicturesUpToTheLast
    EveryAction.ToolbarButtonsGiveAVisibleResult
  PROPERTIES COST 5000)
